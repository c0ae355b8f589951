#!/usr/bin/python3
"""Largest first, end to end on the installed program: the order by size and
the largest files of a folder.

On a tmpfs drive with a known tree, the drive's top folder is read from the
command line; Options / Order by size puts the rows (as the accessibility bus
reads them) largest first, and the next start keeps that order unless
--order=name says otherwise. Folder / Largest files... (from the menu by its
letters) opens the window that lists the files below the selected folder,
largest first; Ctrl+L on a subfolder lists only its own.
"""

import os
import subprocess
import sys
import time

# The helpers beside this file; no compiled cache is left in the sources.
sys.dont_write_bytecode = True
from e2e_desktop import (MIB, Session, check, expect_exit, main, press_keys, screenshot,  # noqa: E402
                         write_file)


def make_drive(folder):
    """aaa/tiny (10 bytes), big/data (3 MiB), big/inner/blob (1 MiB), small/
    with files of 1 to 20 KiB, and notes.txt."""
    write_file(os.path.join(folder, "notes.txt"), 100, b"n")
    write_file(os.path.join(folder, "aaa", "tiny"), 10, b"t")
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


def largest_window_shown(display):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Largest files"],
                          capture_output=True, env=dict(os.environ, DISPLAY=display)).returncode == 0


def folder_rows(program):
    return [name for name, _ in program.rows()[1:]]


def quit_program(program, display):
    # Right after the start the window may not have the keyboard yet: Ctrl+Q
    # goes again until it ends.
    for _ in range(5):
        press_keys(display, "ctrl+q")
        try:
            program.process.wait(timeout=3)
            break
        except subprocess.TimeoutExpired:
            pass
    expect_exit(program.process, "Ctrl+Q")


def order_by_size(session):
    drive, display = session.drive, session.display
    by_name, by_size = ["aaa", "big", "small"], ["big", "small", "aaa"]
    program = session.start(drive)
    program.wait_for(lambda: f"the rows in name order, seen {folder_rows(program)}",
                     lambda: folder_rows(program) == by_name)
    press_keys(display, "alt+o", "o")
    program.wait_for(lambda: f"the rows by size, seen {folder_rows(program)}",
                     lambda: folder_rows(program) == by_size)
    screenshot("e2e-order-by-size.png", display)
    quit_program(program, display)
    # Kept for the next start, unless the command line asks for another order.
    for arguments, rows in (([drive], by_size), (["--order=name", drive], by_name)):
        program = session.start(*arguments)
        program.wait_for(lambda: f"the rows {rows} after {arguments}, seen {folder_rows(program)}",
                         lambda: folder_rows(program) == rows)
        quit_program(program, display)
    return by_name


def press_until(display, keys, done):
    """Keys typed into the main window, again while `done` does not come
    true within ten seconds: a busy machine may open a menu or hand over the
    keyboard late. Whether it came true in the end is for the caller to check."""
    for _ in range(3):
        press_keys(display, *keys)
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                if done():
                    return
            except Exception:  # the bus's tree changes while windows come and go
                pass
            time.sleep(0.3)


def run():
    session = Session(make_drive)
    try:
        drive, display = session.drive, session.display
        order_by_size(session)
        program = session.start("--order=name", drive)
        program.wait_for("the drive's rows", lambda: len(program.rows()) >= 4)

        # The top row is selected after the read: the whole drive's files.
        press_until(display, ["alt+d", "l"], lambda: largest_window_shown(display))
        expected_top = [["3.0 Mb", "3,145,728", "big/data"], ["1.0 Mb", "1,048,576", "big/inner/blob"],
                        ["20 Kb", "20,480", "small/f20"]]
        program.wait_for(lambda: f"the drive's largest files, seen {largest_rows(program)}",
                         lambda: (largest_rows(program) or [])[:3] == expected_top)
        check(len(largest_rows(program)) == 24, f"{len(largest_rows(program))} rows, not 24")
        screenshot("e2e-largest-files.png", display)
        # Back in the main window, small is the last row; Ctrl+L lists its
        # files alone in the same window.
        small = ["20 Kb", "20,480", "f20"]
        press_until(display, ["End", "ctrl+l"],
                    lambda: (largest_rows(program) or [[]])[0] == small)
        program.wait_for(lambda: f"small's largest files, seen {largest_rows(program)}",
                         lambda: (largest_rows(program) or [[]])[0] == ["20 Kb", "20,480", "f20"]
                         and len(largest_rows(program)) == 20)
    finally:
        session.close()


if __name__ == "__main__":
    main(__file__, run, tools=[("Xvfb", "xvfb"), ("xdotool", "xdotool"),
                               ("import", "imagemagick")])
