#!/usr/bin/python3
"""The installed program end to end, as a user meets it, on a real X server.

In a private mount namespace (root only) a small tmpfs with a known tree
becomes a drive, and the program is installed into a read-only prefix. The
test starts the installed rootline, finds the drive's button by its tooltip
(the mount point), clicks it, waits for the read and checks the caption, the
status bar, the rows' names and size texts, and the bar and text colours of
chosen rows in a screenshot; then it zooms in and out with the right button,
switches to allocated size, opens the help from the menu and exits through the
menu. The program's widgets and the rows on screen are found through the
desktop's accessibility bus; mouse and keys go through the X server.
Screenshots are kept in the artifacts folder.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
HERE = os.path.abspath(__file__)
BINARY_DIR = os.environ.get("ROOTLINE_BINARY_DIR", "")
ARTIFACTS = os.environ.get("ROOTLINE_ARTIFACTS") or os.path.join(BINARY_DIR, "artifacts")

# The colour file the program finds in the configuration folder: window white,
# bars silver, text navy, bar text maroon ($00BBGGRR).
WINDOW, BAR, TEXT, BAR_TEXT = (255, 255, 255), (192, 192, 192), (0, 0, 128), (128, 0, 0)
COLOUR_FILE = (b"16777215 : Window color\r\n12632256 : Bar color\r\n"
               b"8388608 : Text color\r\n128 : Bar text color\r\n")

MIB = 1 << 20
SMALL_FILES = 64
DRIVE_BYTES = 16 * MIB
PAGE = 4096
# The known tree: its files and their sizes. small/ holds 64 files of one
# byte (64 bytes, but 64 allocation units).
FILES = {"notes.txt": 100, "big/data": 3 * MIB, "big/inner/blob": 768 * 1024,
         "big/inner/deeper/crumb": 256 * 1024,
         **{f"small/f{i:02}": 1 for i in range(SMALL_FILES)}}


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIP)


def fail(reason):
    print("FAIL: " + reason)
    sys.exit(1)


def check(condition, reason):
    if not condition:
        fail(reason)


# ---------------------------------------------------------------- set-up

def preflight():
    if os.geteuid() != 0:
        skip("needs root for a private mount namespace")
    for tool, package in [("unshare", "util-linux"), ("dbus-run-session", "dbus-daemon"),
                          ("Xvfb", "xvfb"), ("xdotool", "xdotool"),
                          ("import", "imagemagick"), ("convert", "imagemagick")]:
        if shutil.which(tool) is None:
            skip(f"{tool} is missing (Debian package {package}; scripts/setup.sh installs it)")
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        skip("the accessibility bus is missing (Debian package at-spi2-core)")
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi  # noqa: F401
    except (ImportError, ValueError):
        skip("Atspi for Python is missing (Debian packages python3-gi, gir1.2-atspi-2.0)")
    if subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
        skip("cannot make a mount namespace here")
    if not os.access(os.path.join(BINARY_DIR, "rootline"), os.X_OK):
        fail("no rootline in " + BINARY_DIR)


def mount(*arguments):
    subprocess.run(["mount", *arguments], check=True)


def make_drive(folder):
    """A 16 MiB tmpfs with the known tree, every byte of it written."""
    os.makedirs(folder)
    mount("-t", "tmpfs", "-o", f"size={DRIVE_BYTES},mode=0755", "rootline-e2e", folder)
    for path, size in FILES.items():
        os.makedirs(os.path.join(folder, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(folder, path), "wb") as f:
            f.write(b"x" * size)


def install(prefix):
    """The build installed into a prefix that nobody, root included, may write."""
    subprocess.run(["cmake", "--install", BINARY_DIR, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    mount("--bind", prefix, prefix)
    mount("-o", "remount,bind,ro", prefix)


def start_x():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = pipe.readline().strip()
    check(display, "Xvfb did not start")
    return server, ":" + display


# ---------------------------------------------------------------- the program's widgets

class Program:
    """The running program, seen through the accessibility bus."""

    def __init__(self, process):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        self.Atspi = Atspi
        self.process = process
        self.app = None

    def wait_for(self, what, probe, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.process.poll() is not None:
                fail(f"rootline ended with {self.process.returncode} while waiting for "
                     f"{what() if callable(what) else what}")
            try:
                value = probe()
            except Exception:  # the tree changes under us while windows come and go
                value = None
            if value:
                return value
            time.sleep(0.2)
        fail("timed out waiting for " + (what() if callable(what) else what))

    def find_app(self):
        desktop = self.Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == "Rootline":
                self.app = app
                return app
        return None

    def nodes(self, node=None):
        node = node or self.app
        yield node
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                yield from self.nodes(child)

    def main_window(self):
        for i in range(self.app.get_child_count()):
            window = self.app.get_child_at_index(i)
            if window.get_name().startswith("Rootline") and \
                    not window.get_name().startswith("Rootline Help"):
                return window
        return None

    def extents(self, node):
        e = node.get_extents(self.Atspi.CoordType.SCREEN)
        return e.x, e.y, e.width, e.height

    def status_labels(self):
        """The status bar's two labels, left to right, as (text, x)."""
        window = self.main_window()
        labels = [n for n in self.nodes(window) if n.get_role_name() == "label"]
        labels.sort(key=lambda n: self.extents(n)[0])
        return [n.get_name() for n in labels]

    def drive_buttons(self):
        """The drive bar's buttons in their order, as (mount point, extents)."""
        window = self.main_window()
        buttons = [n for n in self.nodes(window)
                   if n.get_role_name() == "filler" and n.get_description().startswith("/")]
        buttons.sort(key=lambda n: self.extents(n)[0])
        return [(n.get_description(), self.extents(n)) for n in buttons]

    def row_list(self):
        """The outline view's client area: the list of the rows on screen."""
        for n in self.nodes(self.main_window()):
            if n.get_role_name() == "list":
                return n
        fail("no list of rows in the main window")

    def view(self):
        return self.extents(self.row_list())

    def rows(self):
        """The rows on screen as (name, size text)."""
        rows = self.row_list()
        items = [rows.get_child_at_index(i) for i in range(rows.get_child_count())]
        return [(n.get_name(), n.get_description()) for n in items if n is not None]

    def toggle_button(self):
        for n in self.nodes(self.main_window()):
            if n.get_role_name() == "check box" and n.get_description() == "Show allocated size":
                return n
        fail("no Show allocated size button")

    def caption(self):
        window = self.main_window()
        return window.get_name() if window else None


def xdotool(*arguments, display):
    return subprocess.run(["xdotool", *arguments], check=True, capture_output=True, text=True,
                          env=dict(os.environ, DISPLAY=display)).stdout


def click(x, y, display, button=1):
    xdotool("mousemove", str(x), str(y), display=display)
    time.sleep(0.2)
    xdotool("click", str(button), display=display)


def press_keys(display, *keys):
    """Keys typed into the main window, one after the other."""
    window = xdotool("search", "--name", "^Rootline - ", display=display).split()[0]
    xdotool("windowfocus", "--sync", window, display=display)
    for key in keys:
        send_key(window, key, display)
        time.sleep(0.3)


def send_key(window, key, display):
    # A key that closes its window (Return in a dialog, x for File/Exit) may
    # make xdotool fail on the release; what the key did is checked instead.
    subprocess.run(["xdotool", "key", "--window", window, key], capture_output=True,
                   env=dict(os.environ, DISPLAY=display))


def expect_rows(program, when, expected):
    seen = []

    def rows_as_expected():
        seen.append(program.rows())
        return seen[-1] == expected

    program.wait_for(lambda: f"the rows {expected} {when}, seen {seen[-1] if seen else None}",
                     rows_as_expected, timeout=10)


def screenshot(name, display):
    os.makedirs(ARTIFACTS, exist_ok=True)
    path = os.path.join(ARTIFACTS, name)
    subprocess.run(["import", "-window", "root", path], check=True,
                   env=dict(os.environ, DISPLAY=display))
    return path


class Picture:
    """Pixels of an area of a screenshot."""

    def __init__(self, path, area):
        x, y, self.width, self.height = area
        self.data = subprocess.run(
            ["convert", path, "-crop", f"{self.width}x{self.height}+{x}+{y}", "+repage",
             "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def row(self, y):
        return [self.at(x, y) for x in range(self.width)]

    def bars(self):
        """Rows of the view that hold a bar, as bands of lines (first line,
        last line, length of the bar on the band's middle line). A line belongs
        to a bar when 8 or more of its pixels show the bar colour, so that glyphs
        and texts on the bar do not split it."""
        bands, start = [], None
        for y in range(self.height + 1):
            on_bar = y < self.height and \
                sum(1 for p in self.row(y) if p == BAR) >= 8
            if on_bar and start is None:
                start = y
            elif not on_bar and start is not None:
                line = self.row((start + y - 1) // 2)
                length = max(x for x in range(self.width) if line[x] in (BAR, BAR_TEXT)) + 1
                bands.append((start, y - 1, length))
                start = None
        return bands

    def count(self, colour, top=0, bottom=None):
        """Pixels of about that colour (texts are smoothed into their ground)."""
        bottom = self.height - 1 if bottom is None else bottom
        return sum(1 for y in range(top, bottom + 1) for x in range(self.width)
                   if max(abs(a - b) for a, b in zip(self.at(x, y), colour)) < 64)


# ---------------------------------------------------------------- expected texts

def status_size_text(n):
    """The size text of the status bar: binary units, halves away from zero."""
    def rounded(numerator, denominator):
        return (2 * numerator + denominator) // (2 * denominator)
    if n >= 1073741824:
        return f"{rounded(n, 10737418) / 100:.1f} Gb"
    if n > 10485760:
        return f"{rounded(n, 1048576)} Mb"
    if n >= 1048576:
        t = rounded(n, 104857)
        return f"{t // 10}.{t % 10} Mb"
    if n > 10240:
        return f"{rounded(n, 1024)} Kb"
    t = rounded(n * 5, 512)
    return f"{t // 10}.{t % 10} Kb"


# ---------------------------------------------------------------- the run

def run():
    work = tempfile.mkdtemp(prefix="rootline-e2e-")
    drive, prefix = os.path.join(work, "drive"), os.path.join(work, "prefix")
    config, runtime = os.path.join(work, "config"), os.path.join(work, "runtime")
    make_drive(drive)
    install(prefix)
    os.makedirs(os.path.join(config, "rootline"))
    with open(os.path.join(config, "rootline", "Rootline.ini"), "wb") as f:
        f.write(COLOUR_FILE)
    os.makedirs(runtime, mode=0o700)

    server, display = start_x()
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config,
               HOME=work, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("QT_SCALE_FACTOR", None)
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                           env=env, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    os.environ["XDG_CONFIG_HOME"] = config
    process = subprocess.Popen([os.path.join(prefix, "bin", "rootline")], env=env)
    try:
        steps(Program(process), process, drive, display)
    finally:
        if process.poll() is None:
            process.kill()
        for helper in (bus, server):
            helper.send_signal(signal.SIGTERM)
            helper.wait()
        subprocess.run(["umount", "-l", prefix])
        subprocess.run(["umount", "-l", drive])
        shutil.rmtree(work, ignore_errors=True)


def steps(program, process, drive, display):
    program.wait_for("the program on the accessibility bus", program.find_app)
    program.wait_for("the main window", lambda: program.main_window() and
                     program.extents(program.main_window())[2] > 100)

    # Placed for a 1024 x 768 screen, and no window manager to move it.
    placed = (167, 57, 522, 653)
    seen = []

    def is_placed():
        seen.append(program.extents(program.main_window()))
        return seen[-1] == placed

    program.wait_for(lambda: f"the window placed at {placed}, seen {seen[-3:]}", is_placed,
                     timeout=15)
    x, y, width, height = placed

    buttons = program.wait_for("the drive bar", program.drive_buttons)
    check(buttons[0][0] == "/", "the first drive is not /")
    mounts = [m for m, _ in buttons]
    check(drive in mounts, f"no drive button for {drive} among {mounts}")
    letter = chr(ord("c") + mounts.index(drive))
    check(program.status_labels() == ["", "File Size"],
          f"status bar at start: {program.status_labels()}")
    screenshot("e2e-start.png", display)

    # The read.
    bx, by, bw, bh = buttons[mounts.index(drive)][1]
    click(bx + bw // 2, by + bh // 2, display)
    program.wait_for("the caption of the read drive",
                     lambda: program.caption() == f"Rootline - {letter}:\\")
    program.wait_for("the status bar after the read",
                     lambda: program.status_labels()[0] != "")
    # tmpfs gives its size less the pages the files hold.
    used = sum(-(-size // PAGE) * PAGE for size in FILES.values())
    expected = (f"{letter}: {status_size_text(DRIVE_BYTES - used)} free, "
                f"{status_size_text(DRIVE_BYTES)} total")
    check(program.status_labels() == [expected, "File size"],
          f"status bar {program.status_labels()}, expected {[expected, 'File size']}")
    check(not any(name.startswith("~~RL") for name in os.listdir(drive)),
          "the allocation unit's probe file was left on the drive")

    # Rows: the drive (100 bytes of its own), big (4 MiB), small (64 bytes).
    # An open row shows the size of its own files, a closed one its whole
    # subtree's: big holds data, inner/blob and inner/deeper/crumb.
    top = f"{letter}:"
    expect_rows(program, "after the read",
                [(top, "0.1 Kb"), ("big", "4.0 Mb"), ("small", "0.1 Kb")])
    view = program.view()
    shot = screenshot("e2e-read.png", display)
    # The window alone, as the README shows it.
    subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                    os.path.join(ARTIFACTS, "e2e-window.png")], check=True)
    picture = Picture(shot, view)
    bars = picture.bars()
    check(len(bars) == 1, f"in file size only big has a visible bar, found {bars}")
    big_top, big_bottom, big_length = bars[0]
    check(big_length > view[2] // 2, f"big's bar is {big_length} of {view[2]} pixels")
    check(picture.count(BAR_TEXT, big_top, big_bottom) > 10, "no bar text on big's bar")
    check(picture.count(TEXT, 0, big_top - 1) > 10,
          "the drive's row has no text in the text colour")
    check(picture.count(TEXT, big_bottom + 1) > 10, "small's row has no text in the text colour")
    check(picture.count(TEXT, big_top, big_bottom) == 0, "text colour on big's bar")
    check(picture.count(WINDOW) > picture.width * picture.height // 2, "no window colour")

    # Zoom in on big: it becomes the top row, measured against its own total;
    # its own 3 MiB and inner's 1 MiB make bars of three to one.
    click(view[0] + view[2] // 3, view[1] + (big_top + big_bottom) // 2, display, button=3)
    program.wait_for("the caption after zooming in",
                     lambda: program.caption() == f"Rootline - {letter}:\\big")
    expect_rows(program, "zoomed in", [("big", "3.0 Mb"), ("inner", "1.0 Mb")])
    time.sleep(0.5)
    zoomed = Picture(screenshot("e2e-zoomed.png", display), view).bars()
    check(len(zoomed) == 2, f"zoomed in, big and inner should have bars: {zoomed}")
    row_pitch = zoomed[1][0] - zoomed[0][0]
    ratio = zoomed[0][2] / zoomed[1][2]
    check(2.5 < ratio < 3.5, f"bars of big's own files and inner: {zoomed}, ratio {ratio:.2f}")

    # A right press on the top row zooms out again.
    click(view[0] + view[2] // 3, view[1] + (zoomed[0][0] + zoomed[0][1]) // 2, display,
          button=3)
    program.wait_for("the caption after zooming out",
                     lambda: program.caption() == f"Rootline - {letter}:\\")

    # Allocated size: small's 64 one-byte files take 64 units, now a bar of its own.
    toggle = program.toggle_button()
    tx, ty, tw, th = program.extents(toggle)
    click(tx + tw // 2, ty + th // 2, display)
    program.wait_for("the allocated size label",
                     lambda: program.status_labels()[1] == "Allocated size")
    # One unit of 4 KiB for notes.txt and for each of small's files.
    expect_rows(program, "in allocated size",
                [(top, "4.0 Kb"), ("big", "4.0 Mb"), ("small", "256 Kb")])
    time.sleep(0.5)
    allocated = Picture(screenshot("e2e-allocated.png", display), view).bars()
    check(len(allocated) == 2, f"in allocated size big and small have bars: {allocated}")
    check(allocated[1][0] - allocated[0][0] == row_pitch,
          f"small's bar is not on the row below big's: {allocated}")
    share = allocated[1][2] / allocated[0][2]
    check(0.03 < share < 0.1, f"small's allocated bar is {share:.3f} of big's")

    # OK in Set Colors saves the colours; the program's folder is read-only,
    # so they go to the configuration folder.
    saved = os.path.join(os.environ["XDG_CONFIG_HOME"], "rootline", "Rootline.ini")
    os.remove(saved)
    press_keys(display, "alt+o", "s")
    dialog = program.wait_for("the Set Colors dialog", lambda: xdotool(
        "search", "--onlyvisible", "--name", "^Set Colors$", display=display).split())[0]
    xdotool("windowfocus", "--sync", dialog, display=display)
    send_key(dialog, "Return", display)
    program.wait_for("the saved colour file", lambda: os.path.exists(saved))
    with open(saved, "rb") as f:
        check(f.read() == COLOUR_FILE, "the saved colour file differs from the colours in force")

    # Help/Contents from the installed program, whose folder is read-only.
    press_keys(display, "alt+h", "c")
    program.wait_for("the help window", lambda: any(
        program.app.get_child_at_index(i).get_name() == "Rootline Help - Rootline Help: Contents"
        for i in range(program.app.get_child_count())))
    screenshot("e2e-help.png", display)

    # File/Exit ends the program, help window and all.
    press_keys(display, "alt+f", "x")
    try:
        status = process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        fail("still running after File/Exit")
    check(status == 0, f"exit status {status}")
    print("e2e: all checks passed")


def main():
    if "--inside" in sys.argv:
        run()
        return
    preflight()
    # A private mount namespace for the drive and the read-only prefix, and a
    # session bus of its own for the accessibility bus.
    result = subprocess.run(["unshare", "-m", "--propagation", "private",
                             "dbus-run-session", "--", sys.executable, HERE, "--inside"])
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()
