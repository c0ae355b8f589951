"""What the end-to-end runs share: the installed program on a real X server,
in a private mount namespace (root only) with a tmpfs drive of a known tree,
found through the desktop's accessibility bus, with mouse and keys through the
X server and screenshots kept in the artifacts folder."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
BINARY_DIR = os.environ.get("ROOTLINE_BINARY_DIR", "")
ARTIFACTS = os.environ.get("ROOTLINE_ARTIFACTS") or os.path.join(BINARY_DIR, "artifacts")

# The colour file the program finds in the configuration folder: window white,
# bars silver, text navy, bar text maroon ($00BBGGRR).
WINDOW, BAR, TEXT, BAR_TEXT = (255, 255, 255), (192, 192, 192), (0, 0, 128), (128, 0, 0)
COLOUR_FILE = (b"16777215 : Window color\r\n12632256 : Bar color\r\n"
               b"8388608 : Text color\r\n128 : Bar text color\r\n")

MIB = 1 << 20
SMALL_FILES = 64


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIP)


def fail(reason):
    print("FAIL: " + reason)
    sys.exit(1)


def check(condition, reason):
    if not condition:
        fail(reason)


def expect_exit(process, after, timeout=10):
    """The program ends with status 0 within `timeout` seconds of `after`."""
    try:
        status = process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        fail("still running after " + after)
    check(status == 0, f"exit status {status}")


# ---------------------------------------------------------------- set-up

def preflight(tools=()):
    if os.geteuid() != 0:
        skip("needs root for a private mount namespace")
    for tool, package in [("unshare", "util-linux"), ("dbus-run-session", "dbus-daemon"),
                          ("Xvfb", "xvfb"), ("xdotool", "xdotool"),
                          ("import", "imagemagick"), ("convert", "imagemagick"), *tools]:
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


def mount_tmpfs(folder, size):
    """A tmpfs of `size` bytes at a new folder, to be a drive of its own."""
    os.makedirs(folder)
    mount("-t", "tmpfs", "-o", f"size={size},mode=0755", "rootline-e2e", folder)


def write_file(path, size, byte=b"x"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(byte * size)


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
            # A program that ended a moment ago may still be listed.
            if app is not None and app.get_name() == "Rootline" and \
                    app.get_process_id() == self.process.pid:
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
        """The drive bar's buttons in their order, as (mount point, extents):
        push buttons named "Drive c (/)", their tooltip the mount point."""
        window = self.main_window()
        buttons = [n for n in self.nodes(window)
                   if n.get_role_name() == "push button" and n.get_name().startswith("Drive ")
                   and n.get_description().startswith("/")]
        buttons.sort(key=lambda n: self.extents(n)[0])
        return [(n.get_description(), self.extents(n)) for n in buttons]

    def row_tree(self):
        """The outline view's client area: the tree of all its rows."""
        for n in self.nodes(self.main_window()):
            if n.get_role_name() == "tree":
                return n
        fail("no tree of rows in the main window")

    def view(self):
        return self.extents(self.row_tree())

    def rows(self):
        """The rows as (name, size text); a row's description is its size
        text, its mark if any, and its level."""
        rows = self.row_tree()
        items = [rows.get_child_at_index(i) for i in range(rows.get_child_count())]
        return [(n.get_name(), n.get_description().rsplit(", level ", 1)[0])
                for n in items if n is not None]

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
    # The keys are then still down in the server, which repeats them into the
    # next window that takes the keyboard (a Ctrl+Q ended the next program):
    # they are released without a window.
    x = dict(os.environ, DISPLAY=display)
    subprocess.run(["xdotool", "key", "--window", window, key], capture_output=True, env=x)
    subprocess.run(["xdotool", "keyup", key], capture_output=True, env=x)


def type_into_dialog(program, title, text, display):
    """Puts a path into the file name of the file dialog of that title and
    presses Enter. The path is pasted: typed keys get lost while the
    dialog's completer pops up."""
    def shown():
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                              capture_output=True, text=True,
                              env=dict(os.environ, DISPLAY=display)).stdout.split()

    dialog = program.wait_for(f"the {title} dialog", shown)[0]
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text, text=True,
                   env=dict(os.environ, DISPLAY=display), check=True)
    xdotool("windowfocus", "--sync", dialog, display=display)
    time.sleep(0.5)
    xdotool("key", "ctrl+a", "ctrl+v", display=display)
    time.sleep(0.5)
    # The first Enter may only close the completer's list.
    for _ in range(3):
        if not shown():
            return
        xdotool("key", "Return", display=display)
        time.sleep(0.5)
    fail(f"the {title} dialog did not take {text}")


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


# ---------------------------------------------------------------- a session

class Session:
    """A work folder with a tmpfs drive of `drive_bytes` that `make_tree`
    fills, the build installed into a read-only prefix, the colour file in
    the configuration folder, Xvfb and the accessibility bus. `start` runs
    the installed rootline with arguments; `close` ends and removes
    everything."""

    def __init__(self, make_tree, drive_bytes=16 * MIB):
        self.work = tempfile.mkdtemp(prefix="rootline-e2e-")
        self.drive = os.path.join(self.work, "drive")
        self.prefix = os.path.join(self.work, "prefix")
        self.config = os.path.join(self.work, "config")
        runtime = os.path.join(self.work, "runtime")
        mount_tmpfs(self.drive, drive_bytes)
        make_tree(self.drive)
        install(self.prefix)
        os.makedirs(os.path.join(self.config, "rootline"))
        with open(os.path.join(self.config, "rootline", "Rootline.ini"), "wb") as f:
            f.write(COLOUR_FILE)
        os.makedirs(runtime, mode=0o700)
        self.server, self.display = start_x()
        self.env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=self.config, HOME=self.work,
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("QT_SCALE_FACTOR", None)
        self.bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                    env=self.env, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        os.environ["XDG_CONFIG_HOME"] = self.config
        self.processes = []

    def start(self, *arguments, env=None):
        """The installed rootline, seen through the accessibility bus once its
        main window is up."""
        process = subprocess.Popen([os.path.join(self.prefix, "bin", "rootline"), *arguments],
                                   env=dict(self.env, **(env or {})))
        self.processes.append(process)
        program = Program(process)
        program.wait_for("the program on the accessibility bus", program.find_app)
        program.wait_for("the main window", lambda: program.main_window() and
                         program.extents(program.main_window())[2] > 100)
        return program

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        for helper in (self.bus, self.server):
            helper.send_signal(signal.SIGTERM)
            helper.wait()
        subprocess.run(["umount", "-l", self.prefix])
        subprocess.run(["umount", "-l", self.drive])
        shutil.rmtree(self.work, ignore_errors=True)


def main(script, run, tools=()):
    """Runs `run` inside a private mount namespace with a session bus of its
    own, after checking that the machine can and has the tools, each given as
    (program, Debian package)."""
    if "--inside" in sys.argv:
        run()
        return
    preflight(tools)
    result = subprocess.run(["unshare", "-m", "--propagation", "private",
                             "dbus-run-session", "--", sys.executable, script, "--inside"])
    sys.exit(result.returncode)
