#!/usr/bin/python3
"""The live outline, end to end in the installed program on a real X server,
as read_again_test.py sets it up: a tmpfs drive in a private mount
namespace, the accessibility bus, keys through the X server.

The program reads the drive named on its command line. Files are written,
removed and a folder made and one deleted on the drive while it is shown:
within moments the status bar counts the changes, the folders that changed
are marked, and the saved tree equals what rootline-scan --bytes reads. With Options / Live updates off, a change
stays unseen."""

import os
import shutil
import sys
import time

# The helpers beside this file; no compiled cache is left in the sources.
sys.dont_write_bytecode = True
import e2e_desktop as e2e  # noqa: E402
from e2e_desktop import Session, check, main  # noqa: E402
from read_again_test import KIB, Run, make_drive, write  # noqa: E402


def live_status(program):
    return next((t for t in program.status_labels() if t.startswith("Live")), "")


def steps(program, process, drive, prefix, work, display):
    program.wait_for("the program on the accessibility bus", program.find_app)
    buttons = program.wait_for("the drive bar", program.drive_buttons)
    mounts = [m for m, _ in buttons]
    letter = chr(ord("c") + mounts.index(drive))
    program.wait_for("the read of the drive named on the command line",
                     lambda: program.caption() == f"Rootline - {letter}:\\")
    program.wait_for("the outline live", lambda: live_status(program).startswith("Live: 0 "))
    run = Run(program, display, drive, prefix, work)

    write(os.path.join(drive, "keep", "a", "more"), 300 * KIB)
    write(os.path.join(drive, "fresh", "deep", "file"), 100 * KIB)
    for i in range(4):
        os.remove(os.path.join(drive, "small", f"f{i}"))
    shutil.rmtree(os.path.join(drive, "trash-me"))
    program.wait_for("the changes counted", lambda: live_status(program).startswith(
        ("Live: 3 ", "Live: 4 ", "Live: 5 ", "Live: 6 ")))
    e2e.screenshot("e2e-live.png", display)
    # A folder that changed moments ago says so on its row, to a reader too.
    check(("fresh", "100 Kb (changed)") in program.rows(), f"rows {program.rows()}")
    got, want = run.saved(), run.scanned()
    check(got == want, f"after changes on the drive:\n  shown   {got}\n  scanned {want}")

    run.keys("alt+o", "l")
    program.wait_for("live updates off", lambda: live_status(program) == "Live updates are off")
    write(os.path.join(drive, "keep", "unseen"), 200 * KIB)
    time.sleep(1.5)
    check(run.saved() == got, "a change showed with live updates off")

    run.keys("ctrl+q")
    e2e.expect_exit(process, "Ctrl+Q")
    print("e2e live: all checks passed")


def run():
    session = Session(make_drive)
    try:
        program = session.start(session.drive)
        steps(program, program.process, session.drive, session.prefix, session.work,
              session.display)
    finally:
        session.close()


if __name__ == "__main__":
    main(os.path.abspath(__file__), run)
