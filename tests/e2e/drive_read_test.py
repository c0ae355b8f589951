#!/usr/bin/python3
"""The installed program end to end, as a user meets it, on a real X server.

In a private mount namespace (root only) a small tmpfs with a known tree
becomes a drive, and the program is installed into a read-only prefix. The
test starts the installed rootline, finds the drive's button by its name
and tooltip (the mount point), clicks it, waits for the read and checks the caption, the
status bar, the rows' names and size texts, and the bar and text colours of
chosen rows in a screenshot; then it zooms in and out with the right button,
switches to allocated size, opens the help from the menu and exits through the
menu. The program's widgets and the rows are found through the desktop's
accessibility bus; mouse and keys go through the X server.
Screenshots are kept in the artifacts folder.
"""

import os
import subprocess
import sys
import time

# The helpers beside this file; no compiled cache is left in the sources.
sys.dont_write_bytecode = True
from e2e_desktop import (ARTIFACTS, BAR_TEXT, COLOUR_FILE, MIB, SMALL_FILES, TEXT, WINDOW,
                         Picture, Session, check, click, expect_exit, expect_rows, main, press_keys,
                         screenshot, send_key, status_size_text, write_file, xdotool)

DRIVE_BYTES = 16 * MIB
PAGE = 4096
# The known tree: its files and their sizes. small/ holds 64 files of one
# byte (64 bytes, but 64 allocation units).
FILES = {"notes.txt": 100, "big/data": 3 * MIB, "big/inner/blob": 768 * 1024,
         "big/inner/deeper/crumb": 256 * 1024,
         **{f"small/f{i:02}": 1 for i in range(SMALL_FILES)}}


def make_drive(folder):
    """The known tree, every byte of it written, on the session's drive of
    DRIVE_BYTES."""
    for path, size in FILES.items():
        write_file(os.path.join(folder, path), size)


def run():
    session = Session(make_drive, drive_bytes=DRIVE_BYTES)
    try:
        program = session.start()
        steps(program, program.process, session.drive, session.display)
    finally:
        session.close()


def steps(program, process, drive, display):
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
    live = "Live: 0 changes in the last minute"
    check(program.status_labels() == [expected, "File size", live],
          f"status bar {program.status_labels()}, expected {[expected, 'File size', live]}")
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
    expect_exit(process, "File/Exit")
    print("e2e: all checks passed")


if __name__ == "__main__":
    main(os.path.abspath(__file__), run)
