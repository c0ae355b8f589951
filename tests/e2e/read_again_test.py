#!/usr/bin/python3
"""Reading again and the trash, end to end in the installed program on a real
X server, as drive_read_test.py sets it up: a tmpfs drive in a private mount
namespace, the accessibility bus, keys through the X server.

The program reads the drive named on its command line. After files are added,
F5 reads it again; after more are added, Shift+F5 reads one folder again
alone; Delete moves a folder to the trash, with HOME in a temporary folder;
Escape in the reading window while one folder is read again leaves the tree
as it was.
After each step the tree is saved (Ctrl+S) and compared with what
rootline-scan --bytes reads from the drive, an independent count."""

import os
import subprocess
import sys
import time

# The helpers beside this file; no compiled cache is left in the sources.
sys.dont_write_bytecode = True
import e2e_desktop as e2e  # noqa: E402
from e2e_desktop import Session, check, main  # noqa: E402

KIB = 1 << 10


def write(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"x" * size)


def make_drive(folder):
    """big (with inner), keep, small and trash-me, each with some files."""
    write(os.path.join(folder, "big", "data"), 1024 * KIB)
    write(os.path.join(folder, "big", "inner", "blob"), 256 * KIB)
    write(os.path.join(folder, "keep", "a", "file"), 10 * KIB)
    for i in range(8):
        write(os.path.join(folder, "small", f"f{i}"), 1)
    write(os.path.join(folder, "trash-me", "x", "y"), 512 * KIB)


def lines(text):
    """--bytes lines as (level, name, file size, allocated size)."""
    out = []
    for line in text.decode().split("\r\n"):
        if line:
            level = len(line) - len(line.lstrip("\t"))
            name, size, allocated = line.lstrip("\t").rsplit("\t", 2)
            out.append((level, name, int(size), int(allocated)))
    return out


def without(tree, name):
    """The tree without the top's child `name` and what lies below it; the
    top's totals lose its sizes."""
    kept, skipping, lost = [], False, (0, 0)
    for level, child, size, allocated in tree:
        if level == 1 and child == name:
            skipping, lost = True, (size, allocated)
            continue
        if skipping and level > 1:
            continue
        skipping = False
        kept.append((level, child, size, allocated))
    level, top, size, allocated = kept[0]
    kept[0] = (level, top, size - lost[0], allocated - lost[1])
    return kept


def found(folder):
    """Every path below the folder, as find lists them, leaving out the trash."""
    listed = subprocess.run(["find", folder, "-path", os.path.join(folder, ".Trash-0"), "-prune",
                             "-o", "-printf", "/%P %y\\n"], check=True, capture_output=True,
                            text=True).stdout
    return set(listed.splitlines()) - {"/ d"}


class Run:
    def __init__(self, program, display, drive, prefix, work):
        self.program, self.display, self.drive = program, display, drive
        self.scan = os.path.join(prefix, "bin", "rootline-scan")
        self.work = work
        self.saves = 0

    def keys(self, *keys):
        """Keys typed into the visible main window."""
        window = self.find_window("^Rootline - ", 10)
        check(window, "no visible main window")
        for key in keys:
            self.key_to(window, key)

    def key_to(self, window, key):
        """A key through the X server's input, as the keyboard gives it, to a
        window that was given the focus first."""
        e2e.xdotool("windowfocus", "--sync", window, display=self.display)
        subprocess.run(["xdotool", "key", key], capture_output=True,
                       env=dict(os.environ, DISPLAY=self.display))
        time.sleep(0.3)

    def scanned(self):
        return lines(subprocess.run([self.scan, "--bytes", self.drive], check=True,
                                    capture_output=True).stdout)

    def saved(self):
        """The tree on show, through File / Save read and its file dialog."""
        self.saves += 1
        # Names that share no first letter: the dialog's completer would take
        # the Return for itself.
        path = os.path.join(self.work, chr(ord("a") + self.saves) + ".txt")
        # Without a window manager the focus may still be on its way back
        # from the last dialog: the key is given again when nothing opened.
        dialog = None
        for _ in range(3):
            self.keys("ctrl+s")
            dialog = self.find_window("^Save read$", 5)
            if dialog:
                break
        check(dialog, "no Save read dialog after Ctrl+S")
        self.key_to(dialog, "ctrl+a")
        e2e.xdotool("type", path, display=self.display)
        # The first Return may close the name completer's list instead.
        for _ in range(3):
            self.key_to(dialog, "Return")
            if self.find_window("^Save read$", 2, gone=True):
                break
        self.program.wait_for("the saved read " + path, lambda: os.path.exists(path) and
                              os.path.getsize(path) > 0)
        time.sleep(0.5)
        with open(path, "rb") as f:
            saved = lines(f.read())
        time.sleep(1)
        return saved

    def find_window(self, name, timeout, gone=False):
        """A visible window of that name within the time; with `gone`, whether
        none is left within it."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                                   capture_output=True, text=True,
                                   env=dict(os.environ, DISPLAY=self.display)).stdout.split()
            if bool(found) != gone:
                return True if gone else found[0]
            time.sleep(0.2)
        return False if gone else None

    def wait_for_read(self, what):
        """The read behind the reading window (captioned Rootline) has ended."""
        time.sleep(0.5)
        self.program.wait_for(what, lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Rootline$"], capture_output=True,
            env=dict(os.environ, DISPLAY=self.display)).returncode != 0)
        time.sleep(0.5)


def steps(program, process, drive, prefix, work, display):
    program.wait_for("the program on the accessibility bus", program.find_app)
    buttons = program.wait_for("the drive bar", program.drive_buttons)
    mounts = [m for m, _ in buttons]
    check(drive in mounts, f"no drive button for {drive} among {mounts}")
    letter = chr(ord("c") + mounts.index(drive))
    program.wait_for("the read of the drive named on the command line",
                     lambda: program.caption() == f"Rootline - {letter}:\\")
    run = Run(program, display, drive, prefix, work)
    # What is checked here is what the commands read; the live outline would
    # show the changes before them.
    run.keys("alt+o", "l")
    program.wait_for("live updates off", lambda: "Live updates are off" in program.status_labels())
    check(run.saved() == run.scanned(), "the first read differs from rootline-scan's")

    # F5 after files were added: the whole drive again.
    write(os.path.join(drive, "keep", "added"), 300 * KIB)
    write(os.path.join(drive, "new", "file"), 20 * KIB)
    run.keys("F5")
    run.wait_for_read("the read again")
    e2e.screenshot("e2e-read-again.png", display)
    got, want = run.saved(), run.scanned()
    check(got == want, f"after F5:\n  shown   {got}\n  scanned {want}")

    # Shift+F5 on small reads small alone: what came to the top's own files
    # meanwhile is not seen, what came to small is, and every total above it follows.
    write(os.path.join(drive, "small", "more"), 200 * KIB)
    want = run.scanned()
    write(os.path.join(drive, "top-extra"), 100 * KIB)
    # Rows: the drive, big, keep, new, small, trash-me.
    run.keys("Home", "Down", "Down", "Down", "Down", "shift+F5")
    run.wait_for_read("the read of small again")
    e2e.screenshot("e2e-folder-again.png", display)
    got = run.saved()
    check(got == want, f"after Shift+F5 on small:\n  shown    {got}\n  expected {want}")
    os.remove(os.path.join(drive, "top-extra"))

    # Delete on trash-me asks, and Return agrees. It goes to the drive's own
    # trash (HOME is on another file system), and nothing else on the drive moves.
    before = found(drive)
    run.keys("Home", "Down", "Down", "Down", "Down", "Down", "Delete")
    box = program.wait_for("the question before the trash", lambda: e2e.xdotool(
        "search", "--onlyvisible", "--name", "^Move to Trash$", display=display).split())[0]
    e2e.screenshot("e2e-trash-question.png", display)
    run.key_to(box, "Return")
    program.wait_for("trash-me gone from the drive",
                     lambda: not os.path.exists(os.path.join(drive, "trash-me")))
    trash = os.path.join(drive, ".Trash-0")
    check(os.path.exists(os.path.join(trash, "files", "trash-me", "x", "y")),
          f"trash-me is not in {trash}")
    moved = {path for path in before if path.startswith("/trash-me")}
    check(found(drive) == before - moved, f"more than trash-me moved: {before - found(drive)}")
    with open(os.path.join(trash, "info", "trash-me.trashinfo")) as f:
        check(f.read().startswith("[Trash Info]\nPath=trash-me\nDeletionDate="),
              "the trash entry's Path is not the folder's place on the drive")
    listed = subprocess.run(["trash-list"], capture_output=True, text=True,
                            env=dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(
                                work, ".local", "share"))).stdout
    check(f" {drive}/trash-me\n" in listed, f"trash-list does not show trash-me: {listed!r}")
    program.wait_for("the status bar after the move", lambda: program.status_labels()[0]
                     == "Emptying the trash frees 512 Kb")
    time.sleep(0.5)
    e2e.screenshot("e2e-trashed.png", display)
    got = run.saved()
    # The drive's own trash folder came with the move; the tree has not read it.
    want = without(run.scanned(), ".Trash-0")
    check(got == want, f"after the trash:\n  shown    {got}\n  expected {want}")

    # A Cancel while one folder is read again leaves the tree as it was: keep
    # gets many files, Shift+F5 reads it, and Escape comes straight behind,
    # to the reading window while it reads.
    before = got
    many = os.path.join(drive, "keep", "many")
    os.mkdir(many)
    for i in range(400000):
        os.close(os.open(os.path.join(many, f"f{i}"), os.O_CREAT | os.O_WRONLY, 0o644))
    # Rows: the drive, big, keep.
    run.keys("Home", "Down", "Down")
    window = run.find_window("^Rootline - ", 10)
    e2e.xdotool("windowfocus", "--sync", window, display=display)
    x = dict(os.environ, DISPLAY=display)
    subprocess.run(["xdotool", "key", "shift+F5"], capture_output=True, env=x)
    reading = run.find_window("^Rootline$", 5)
    check(reading, "no reading window after Shift+F5")
    subprocess.run(["xdotool", "windowfocus", reading, "key", "--window", reading, "Escape"],
                   capture_output=True, env=x)
    run.wait_for_read("the cancelled read of keep")
    e2e.screenshot("e2e-folder-again-cancelled.png", display)
    got = run.saved()
    check(got == before, f"after a cancelled Shift+F5 on keep:\n  shown  {got}\n  before {before}")

    run.keys("ctrl+q")
    e2e.expect_exit(process, "Ctrl+Q")
    print("e2e read again: all checks passed")


def run():
    # HOME is the session's work folder, on another file system than the drive.
    session = Session(make_drive)
    try:
        home_data = os.path.join(session.work, ".local", "share")
        program = session.start(session.drive, env={"XDG_DATA_HOME": home_data})
        steps(program, program.process, session.drive, session.prefix, session.work,
              session.display)
    finally:
        session.close()


if __name__ == "__main__":
    main(os.path.abspath(__file__), run)
