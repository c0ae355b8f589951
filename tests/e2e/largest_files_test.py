#!/usr/bin/python3
"""The largest files of a folder, end to end on the installed program.

On a tmpfs drive with a known tree, the drive's top folder is read from the
command line; Folder / Largest files... (from the menu by its letters) opens
the window that lists the files below the selected folder, largest first, as
the accessibility bus shows its rows; Ctrl+L on a subfolder lists only its own.
"""

import os
import sys
import time

# The helpers beside this file; no compiled cache is left in the sources.
sys.dont_write_bytecode = True
from e2e_desktop import MIB, Session, check, main, press_keys, screenshot, write_file  # noqa: E402


def make_drive(folder):
    """big/data (3 MiB), big/inner/blob (1 MiB), small/ with files of 1 to
    20 KiB, and notes.txt."""
    write_file(os.path.join(folder, "notes.txt"), 100, b"n")
    write_file(os.path.join(folder, "big", "data"), 3 * MIB, b"d")
    write_file(os.path.join(folder, "big", "inner", "blob"), MIB, b"b")
    for i in range(1, 21):
        write_file(os.path.join(folder, "small", f"f{i:02}"), i * 1024, b"s")


def largest_rows(program):
    """The rows of the largest-files list as [size text, file size, path]."""
    for window in [program.app.get_child_at_index(i)
                   for i in range(program.app.get_child_count())]:
        if window is None or not window.get_name().startswith("Largest files"):
            continue
        for node in program.nodes(window):
            if node.get_name() == "Largest files" and node.get_role_name() != "dialog":
                cells = [node.get_child_at_index(i) for i in range(node.get_child_count())]
                texts = [c.get_name() for c in cells
                         if c is not None and "header" not in c.get_role_name()]
                rows = [texts[i:i + 5] for i in range(0, len(texts) - len(texts) % 5, 5)]
                return [[row[0], row[1], row[3]] for row in rows]
    return None


def run():
    session = Session(make_drive)
    try:
        drive, display = session.drive, session.display
        program = session.start(drive)
        program.wait_for("the drive's rows", lambda: len(program.rows()) >= 3)

        # The top row is selected after the read: the whole drive's files.
        press_keys(display, "alt+d", "l")
        expected_top = [["3.0 Mb", "3,145,728", "big/data"], ["1.0 Mb", "1,048,576", "big/inner/blob"],
                        ["20 Kb", "20,480", "small/f20"]]
        program.wait_for(lambda: f"the drive's largest files, seen {largest_rows(program)}",
                         lambda: (largest_rows(program) or [])[:3] == expected_top)
        check(len(largest_rows(program)) == 23, f"{len(largest_rows(program))} rows, not 23")
        screenshot("e2e-largest-files.png", display)
        press_keys(display, "Escape")
        time.sleep(0.5)

        # small is the last row; Ctrl+L lists its files alone.
        press_keys(display, "End", "ctrl+l")
        program.wait_for(lambda: f"small's largest files, seen {largest_rows(program)}",
                         lambda: (largest_rows(program) or [[]])[0] == ["20 Kb", "20,480", "f20"]
                         and len(largest_rows(program)) == 20)
    finally:
        session.close()


if __name__ == "__main__":
    main(__file__, run, tools=[("Xvfb", "xvfb"), ("xdotool", "xdotool"),
                               ("import", "imagemagick")])
