#!/usr/bin/python3
"""Largest first, end to end on the installed program: the order by size and
the largest files of a folder.

On a tmpfs drive with a known tree, the drive's top folder is read from the
command line; Options / Order by size puts the rows (as the accessibility bus
reads them) largest first, and the next start keeps that order unless
--order=name says otherwise. Folder / Largest files... (from the menu by its
letters) opens the window that lists the files below the selected folder,
largest first; Ctrl+L on a subfolder lists only its own. Its Move to Trash,
pressed and answered through the bus, moves a file to the drive's trash, and
the row of the folder that held it and the totals above it follow.

Under load, every step waits for the state it needs: a program that is ending
may have no window left to type into, and a key it did not see released
would end the next one.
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


def top_level(program, name):
    """The program's window whose name starts with `name`."""
    windows = [program.app.get_child_at_index(i) for i in range(program.app.get_child_count())]
    return next((n for n in windows if n is not None and n.get_name().startswith(name)), None)


def largest_rows(program):
    """The rows of the largest-files list as [size text, file size, path]."""
    window = top_level(program, "Largest files")
    if window is not None:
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


def button(program, window, name):
    return program.wait_for(f"a button {name!r}", lambda: next(
        (n for n in program.nodes(window) if n.get_role_name() == "push button"
         and n.get_name() == name), None))


def do_action(node, name):
    action = node.get_action_iface()
    names = [action.get_action_name(i) for i in range(action.get_n_actions())] if action else []
    check(name in names, f"{node.get_name()!r} has no action {name}, only {names}")
    action.do_action(names.index(name))


def rows_of(program):
    tree = program.row_tree()
    return [n for n in (tree.get_child_at_index(i) for i in range(tree.get_child_count()))
            if n is not None]


def quit_program(program, display):
    # Right after the start the window may not have the keyboard yet: Ctrl+Q
    # goes again while the program runs. One that is ending may take its time
    # and have no window left to type into.
    for _ in range(5):
        try:
            press_keys(display, "ctrl+q")
        except subprocess.CalledProcessError:
            pass
        try:
            program.process.wait(timeout=5)
            break
        except subprocess.TimeoutExpired:
            pass
    expect_exit(program.process, "Ctrl+Q", timeout=30)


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
        trash_a_file(program, drive, display)
    finally:
        session.close()


def row(program, name):
    return program.wait_for(f"the row {name}", lambda: next(
        (n for n in rows_of(program) if n.get_name() == name), None))


def top_row(program):
    return program.wait_for("the drive's row", lambda: rows_of(program)[0])


def totals(program, show):
    """The rows as (name, size text), the drive's read with its row collapsed,
    and big's as `show` says: a collapsed row tells its total, an expanded
    one its own files."""
    do_action(top_row(program), "Collapse")
    program.wait_for("the drive's row collapsed", lambda: folder_rows(program) == [])
    seen = [program.rows()[0]]
    do_action(top_row(program), "Expand")
    program.wait_for("the drive's row expanded", lambda: "big" in folder_rows(program))
    if show == "inner" and "inner" not in folder_rows(program):
        do_action(row(program, "big"), "Expand")
    elif show == "total" and "inner" in folder_rows(program):
        do_action(row(program, "big"), "Collapse")
    program.wait_for(f"big's row showing its {show}",
                     lambda: ("inner" in folder_rows(program)) == (show == "inner"))
    return seen + program.rows()[1:]


def trash_a_file(program, drive, display):
    """inner's files listed (big expanded, Down to inner, Ctrl+L); its only
    file, blob, to the trash by the window's Move to Trash and Yes to the
    question. The totals are read with the rows collapsed, before and after."""
    letter = program.rows()[0][0]
    before = totals(program, "total")
    check(before == [(letter, "4.2 Mb"), ("aaa", "0.0 Kb"), ("big", "4.0 Mb"), ("small", "210 Kb")],
          f"the totals before the move: {before}")
    totals(program, "inner")
    blob = [["1.0 Mb", "1,048,576", "blob"]]
    press_until(display, ["Home", "Down", "Down", "Down", "ctrl+l"],
                lambda: largest_rows(program) == blob)
    do_action(button(program, top_level(program, "Largest files"), "Move to Trash..."), "Press")
    question = program.wait_for("the question before the trash",
                                lambda: top_level(program, "Move to Trash"))
    asked = [n.get_name() for n in program.nodes(question) if n.get_role_name() == "label"]
    check(any(text.startswith(f"Move the file {drive}/big/inner/blob to the trash?")
              for text in asked), f"the question is {asked}")
    screenshot("e2e-largest-trash-question.png", display)
    do_action(button(program, question, "Yes"), "Press")

    # The drive is a file system of its own: its trash is on it.
    program.wait_for("blob in the drive's trash", lambda: os.path.exists(
        os.path.join(drive, ".Trash-0", "files", "blob")))
    check(not os.path.exists(os.path.join(drive, "big", "inner", "blob")), "blob is still there")
    program.wait_for(lambda: f"the list without blob, seen {largest_rows(program)}",
                     lambda: largest_rows(program) == [])
    program.wait_for(lambda: f"the status bar after the move, seen {program.status_labels()}",
                     lambda: program.status_labels()[0] == "Emptying the trash frees 1.0 Mb")
    # The folder that held it, and every total above it. The live outline
    # hears the drive's trash folder come, as a fresh read would find it, and
    # takes the file's folder again: counted once.
    program.wait_for(lambda: f"inner's row and the trash folder's, seen {program.rows()}",
                     lambda: ("inner", "0.0 Kb") in unmarked(program.rows())
                     and ".Trash-0" in folder_rows(program))
    screenshot("e2e-largest-trashed.png", display)
    after = unmarked(totals(program, "total"))
    check(after == [(letter, "4.2 Mb"), (".Trash-0", "1.0 Mb"), ("aaa", "0.0 Kb"),
                    ("big", "3.0 Mb"), ("small", "210 Kb")], f"the totals after the move: {after}")


def unmarked(rows):
    """The rows without the live outline's mark, which goes after a while."""
    return [(name, size.removesuffix(" (changed)")) for name, size in rows]


if __name__ == "__main__":
    main(__file__, run, tools=[("Xvfb", "xvfb"), ("xdotool", "xdotool"),
                               ("import", "imagemagick")])
