#!/usr/bin/python3
"""Drives that are mounted and unmounted while the installed program runs, on
a real X server in a private mount namespace (e2e_desktop.py sets it up).

A tmpfs mounted after the start gets a drive button of its own, with the next
free letter; a folder on it read through Read folder shows that drive in the
caption and its free and total space in the status bar. Unmounted, its button
goes, and the tree read from it stays with the status bar saying that its
drive is gone."""

import os
import subprocess
import sys
import time

# The helpers beside this file; no compiled cache is left in the sources.
sys.dont_write_bytecode = True
from e2e_desktop import (MIB, Session, check, expect_exit, main, mount_tmpfs, press_keys,  # noqa: E402
                         screenshot, write_file)
from folder_commands_test import drive_status, type_into_dialog  # noqa: E402


def make_drive(folder):
    write_file(os.path.join(folder, "file"), 1000)


def run():
    session = Session(make_drive)
    later = os.path.join(session.work, "later")
    try:
        mounts(session, later)
    finally:
        subprocess.run(["umount", "-l", later], stderr=subprocess.DEVNULL)
        session.close()


def mounts(session, later):
    display = session.display
    # The drive read first, so that the window has its caption for the keys.
    program = session.start(session.drive)
    program.wait_for("the first read", lambda: program.caption().startswith("Rootline - "))
    before = [m for m, _ in program.wait_for("the drive bar", program.drive_buttons)]
    check(session.drive in before, f"no button for the session's drive among {before}")

    mount_tmpfs(later, 4 * MIB)
    write_file(os.path.join(later, "sub", "data"), 300 * 1024)
    write_file(os.path.join(later, "sub", "inner", "more"), 100 * 1024)
    buttons = program.wait_for(f"a drive button for {later}",
                               lambda: later in [m for m, _ in program.drive_buttons()] and
                               program.drive_buttons(), timeout=15)
    now = [m for m, _ in buttons]
    # The letters at start run on from c without a gap; the new drive's is
    # the next one, and the buttons stand in the order of their letters.
    check(now == before + [later], f"drive bar {now} after the mount, was {before}")
    letter = chr(ord("c") + len(before))

    press_keys(display, "ctrl+o")
    type_into_dialog(program, "Read folder", os.path.join(later, "sub"), display)
    program.wait_for("the caption of the folder on the new drive",
                     lambda: program.caption() == f"Rootline - {letter}:\\sub")
    check(program.status_labels()[0] == drive_status(later, letter),
          f"status bar {program.status_labels()}, expected {drive_status(later, letter)}")
    rows = program.rows()
    check(rows == [("sub", "300 Kb"), ("inner", "100 Kb")], f"rows {rows}")
    screenshot("e2e-mounted-drive.png", display)

    subprocess.run(["umount", later], check=True)
    program.wait_for(f"the button of {later} to go",
                     lambda: [m for m, _ in program.drive_buttons()] == before, timeout=15)
    program.wait_for("the status bar to say the drive is gone",
                     lambda: program.status_labels()[0] == f"{letter}: the drive is gone")
    check(program.caption() == f"Rootline - {letter}:\\sub",
          f"caption {program.caption()} after the unmount")
    # Nothing follows the folders of a drive that is gone.
    time.sleep(1)
    check(program.rows() == rows, f"rows after the unmount {program.rows()}, were {rows}")
    screenshot("e2e-unmounted-drive.png", display)

    press_keys(display, "ctrl+q")
    expect_exit(program.process, "Ctrl+Q")
    print("e2e drive mounts: all checks passed")


if __name__ == "__main__":
    main(os.path.abspath(__file__), run, tools=[("xclip", "xclip")])
