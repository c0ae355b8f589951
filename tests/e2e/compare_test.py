#!/usr/bin/python3
"""Compare with saved read, end to end on the installed program.

On a tmpfs drive with a known tree, the read is saved with Save read; then
files are added and removed (the live outline follows them) and File /
Compare with saved read (Ctrl+D) takes the saved read: every row's change,
as the accessibility bus reads it, is what the files on the drive make it,
a removed folder is a gone row under its parent with its old size, and the
status bar tells the read's whole change. Options / Order by change puts the
largest growth first; File / Stop comparing takes the changes away. A second
start with greys for colours compares a saved read that rootline-scan
--bytes wrote. Screenshots: e2e-compare.png, e2e-compare-order.png and
e2e-compare-grey.png.
"""

import os
import subprocess
import sys

# The helpers beside this file; no compiled cache is left in the sources.
sys.dont_write_bytecode = True
from e2e_desktop import (MIB, Session, check, expect_rows, main, press_keys,  # noqa: E402
                         screenshot, type_into_dialog, write_file)


def make_drive(folder):
    """keep (1 MiB), grow (1 MiB), shrink (4 MiB) and gone (2 MiB, half of
    it in gone/deep)."""
    write_file(os.path.join(folder, "keep", "k"), MIB, b"k")
    write_file(os.path.join(folder, "grow", "g"), MIB, b"g")
    write_file(os.path.join(folder, "shrink", "s"), 4 * MIB, b"s")
    write_file(os.path.join(folder, "gone", "o"), MIB, b"o")
    write_file(os.path.join(folder, "gone", "deep", "o"), MIB, b"o")


def change_drive(folder):
    """grow gets 2 MiB more, shrink loses 3 MiB, gone goes, new (1 MiB) comes."""
    write_file(os.path.join(folder, "grow", "more"), 2 * MIB, b"g")
    write_file(os.path.join(folder, "shrink", "s"), MIB, b"s")
    subprocess.run(["rm", "-r", os.path.join(folder, "gone")], check=True)
    write_file(os.path.join(folder, "new", "n"), MIB, b"n")


MINUS = "\u2212"
COMPARED = [("gone", "2.0 Mb (gone)"), ("grow", "3.0 Mb (+2.0 Mb)"), ("keep", "1.0 Mb (0)"),
            ("new", "1.0 Mb (new)"), ("shrink", f"1.0 Mb ({MINUS}3.0 Mb)")]
BY_CHANGE = ["grow", "new", "keep", "gone", "shrink"]
# Window grey, bars silver, texts black: the change bars' own colour is too
# near the window's in lightness, and they are drawn in black.
GREY_COLOURS = (b"8421504 : Window color\r\n12632256 : Bar color\r\n"
                b"0 : Text color\r\n0 : Bar text color\r\n")


def compare(program, display, saved, name):
    press_keys(display, "ctrl+d")
    type_into_dialog(program, "Compare with saved read", saved, display)
    expect_rows(program, f"compared with {name}", [program.rows()[0][:1] + ("0.0 Kb (0)",)] +
                COMPARED)
    status = program.status_labels()[0]
    check(status == f"Since {name}: {MINUS}2.0 Mb", f"status bar {status!r}")


def run():
    session = Session(make_drive)
    try:
        drive, display = session.drive, session.display
        program = session.start(drive)
        program.wait_for("the drive's rows", lambda: len(program.rows()) == 5)
        saved = os.path.join(session.work, "drive-2027-01-01.txt")
        press_keys(display, "ctrl+s")
        type_into_dialog(program, "Save read", saved, display)
        program.wait_for("the saved read", lambda: os.path.exists(saved))
        scanned = os.path.join(session.work, "scanned.txt")
        with open(scanned, "wb") as f:
            subprocess.run([os.path.join(session.prefix, "bin", "rootline-scan"), "--bytes", drive],
                           stdout=f, check=True)

        change_drive(drive)
        program.wait_for(lambda: f"the live outline's new rows, seen {program.rows()}",
                         lambda: [n for n, _ in program.rows()[1:]] ==
                         ["grow", "keep", "new", "shrink"])
        compare(program, display, saved, "drive-2027-01-01.txt")
        screenshot("e2e-compare.png", display)

        press_keys(display, "alt+o", "c")
        program.wait_for(lambda: f"the rows by change, seen {program.rows()}",
                         lambda: [n for n, _ in program.rows()[1:]] == BY_CHANGE)
        screenshot("e2e-compare-order.png", display)

        press_keys(display, "ctrl+shift+d")
        program.wait_for(lambda: f"the rows without changes, seen {program.rows()}",
                         lambda: program.rows()[1:] == [
                             ("grow", "3.0 Mb"), ("keep", "1.0 Mb"), ("new", "1.0 Mb"),
                             ("shrink", "1.0 Mb")])
        press_keys(display, "ctrl+q")
        program.process.wait(timeout=10)

        # Another start in greys, against what rootline-scan --bytes wrote of
        # the drive before the changes.
        with open(os.path.join(session.config, "rootline", "Rootline.ini"), "wb") as f:
            f.write(GREY_COLOURS)
        program = session.start(drive)
        program.wait_for("the drive's rows", lambda: len(program.rows()) == 5)
        compare(program, display, scanned, "scanned.txt")
        shot = screenshot("e2e-compare-grey.png", display)
        subprocess.run(["convert", shot, "-colorspace", "Gray", shot], check=True)
    finally:
        session.close()


if __name__ == "__main__":
    main(__file__, run, tools=[("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("xclip", "xclip"),
                               ("import", "imagemagick")])
