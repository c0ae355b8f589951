#!/usr/bin/python3
"""The commands around folders, end to end on the installed program.

On a tmpfs drive with a known tree (e2e_desktop.py sets it up): a folder named
on the command line is read once the window is up; the keys reach the outline
at once; Folder / Copy path puts the Linux path on the clipboard and the
selection; the Menu key opens the Folder menu, whose Zoom in and Alt+Left zoom;
Open in file manager hands the folder to xdg-open; a folder dragged from
another program and dropped on the window is read; Save read writes what
rootline-scan --bytes writes, and Open saved read shows it again; Read folder
reads the folder picked in the folder chooser, and an ncdu export that
rootline-scan --ncdu wrote and gzip packed opens as a saved read; Ctrl+Q quits.
Then a file on the command line that is no saved read gets one error box, and
the window still reads a drive.
"""

import os
import subprocess
import sys
import time

# The helpers beside this file; no compiled cache is left in the sources.
sys.dont_write_bytecode = True
from e2e_desktop import (BINARY_DIR, MIB, Session, check, click, expect_exit, fail, main,
                         press_keys, screenshot, status_size_text, type_into_dialog, write_file,
                         xdotool)


def make_drive(folder):
    """big/data (3 MiB) with big/inner/blob (1 MiB) and big/inner/deeper/,
    small/ with 64 one-byte files, and notes.txt, which is no folder."""
    write_file(os.path.join(folder, "notes.txt"), 100, b"n")
    write_file(os.path.join(folder, "big", "data"), 3 * MIB, b"d")
    write_file(os.path.join(folder, "big", "inner", "blob"), MIB, b"b")
    os.makedirs(os.path.join(folder, "big", "inner", "deeper"))
    for i in range(64):
        write_file(os.path.join(folder, "small", f"f{i:02}"), 1, b"s")


def fake_file_manager(work):
    """An xdg-open that writes what it was asked to open into a file."""
    folder = os.path.join(work, "bin")
    os.makedirs(folder)
    script = os.path.join(folder, "xdg-open")
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\necho "$@" >> {work}/opened\n')
    os.chmod(script, 0o755)
    return folder, os.path.join(work, "opened")


def selection(name, display):
    return subprocess.run(["xclip", "-o", "-selection", name], capture_output=True, text=True,
                          env=dict(os.environ, DISPLAY=display)).stdout


def drive_status(drive, letter):
    stat = os.statvfs(drive)
    return (f"{letter}: {status_size_text(stat.f_bavail * stat.f_frsize)} free, "
            f"{status_size_text(stat.f_blocks * stat.f_frsize)} total")


def drop_folder(session, folder, target):
    """Drags the folder from a window of another program onto a point."""
    display = session.display
    source = subprocess.Popen([os.path.join(BINARY_DIR, "tests", "e2e_drag_source"), folder],
                              env=session.env, stdout=subprocess.PIPE, text=True)
    try:
        deadline = time.time() + 15
        while not subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Drag source$"],
                                 capture_output=True, env=dict(os.environ, DISPLAY=display)).stdout:
            if time.time() > deadline:
                fail("the drag source did not show")
            time.sleep(0.2)
        time.sleep(0.5)
        xdotool("mousemove", "60", "40", display=display)
        xdotool("mousedown", "1", display=display)
        x, y = target
        for step in range(1, 11):
            time.sleep(0.1)
            xdotool("mousemove", str(60 + (x - 60) * step // 10), str(40 + (y - 40) * step // 10),
                    display=display)
        time.sleep(0.5)
        xdotool("mouseup", "1", display=display)
        result = source.stdout.readline().strip()
        check(result == "dropped", f"the drag source says {result!r}")
    finally:
        source.kill()
        source.wait()


def run():
    session = Session(make_drive)
    try:
        commands(session)
        wrong_path(session)
    finally:
        session.close()


def commands(session):
    drive, display = session.drive, session.display
    bin_folder, opened = fake_file_manager(session.work)
    program = session.start(os.path.join(drive, "big"),
                            env={"PATH": bin_folder + ":" + os.environ["PATH"]})
    mounts = [m for m, _ in program.wait_for("the drive bar", program.drive_buttons)]
    check(drive in mounts, f"no drive button for {drive} among {mounts}")
    letter = chr(ord("c") + mounts.index(drive))

    # The folder of the command line, read as its drive is read.
    program.wait_for("the caption of the folder from the command line",
                     lambda: program.caption() == f"Rootline - {letter}:\\big")
    program.wait_for("the drive's status after the read",
                     lambda: program.status_labels()[0] == drive_status(drive, letter))
    screenshot("e2e-folder-command-line.png", display)

    # The keys work at once: Down selects inner, whose path is copied.
    press_keys(display, "Down", "alt+d", "c")
    inner = os.path.join(drive, "big", "inner")
    program.wait_for(lambda: f"the clipboard holding {inner}, not {selection('clipboard', display)!r}",
                     lambda: selection("clipboard", display) == inner)
    check(selection("primary", display) == inner,
          f"the selection holds {selection('primary', display)!r}")

    # The Menu key opens the Folder menu under the row; i is its Zoom in.
    press_keys(display, "Menu")
    time.sleep(0.5)
    screenshot("e2e-folder-menu.png", display)
    press_keys(display, "i")
    program.wait_for("the caption after Zoom in from the menu",
                     lambda: program.caption() == f"Rootline - {letter}:\\big\\inner")
    press_keys(display, "alt+Left")
    program.wait_for("the caption after Alt+Left",
                     lambda: program.caption() == f"Rootline - {letter}:\\big")

    # inner, zoomed out of, is still selected: the file manager gets it.
    press_keys(display, "alt+d", "o")
    program.wait_for("xdg-open called", lambda: os.path.exists(opened))
    with open(opened) as f:
        asked = f.read().strip()
    check(asked == "file://" + inner, f"the file manager was asked to open {asked!r}")

    # A folder dropped from another program.
    # In a slow build (the sanitizers) the drag protocol between the two
    # programs can run out of time, so that no drop arrives: the drag is
    # made again, up to three times.
    view = program.view()
    dropped = lambda: program.caption() == f"Rootline - {letter}:\\small"  # noqa: E731
    for _ in range(3):
        drop_folder(session, os.path.join(drive, "small"),
                    (view[0] + view[2] // 2, view[1] + view[3] // 2))
        deadline = time.time() + 10
        while time.time() < deadline and not dropped():
            time.sleep(0.5)
        if dropped():
            break
    program.wait_for("the caption of the dropped folder", dropped)

    # Save read writes what rootline-scan --bytes writes.
    saved = os.path.join(session.work, "small.txt")
    press_keys(display, "ctrl+s")
    type_into_dialog(program, "Save read", saved, display)
    program.wait_for("the saved read", lambda: os.path.exists(saved))
    scan = subprocess.run([os.path.join(session.prefix, "bin", "rootline-scan"), "--bytes",
                           os.path.join(drive, "small")], capture_output=True, check=True).stdout
    with open(saved, "rb") as f:
        check(f.read() == scan, "the saved read differs from rootline-scan --bytes")

    # Open saved read shows it again, named by its file.
    press_keys(display, "alt+f", "o")
    type_into_dialog(program, "Open saved read", saved, display)
    program.wait_for("the caption of the saved read", lambda: program.caption() ==
                     f"Rootline - small.txt: {os.path.join(drive, 'small')}"[:90])
    check(program.status_labels()[0] == "Saved read: small.txt",
          f"status bar {program.status_labels()}")
    screenshot("e2e-saved-read.png", display)

    # An ncdu export, here rootline-scan's compressed, opens the same way.
    exported = os.path.join(session.work, "big.json.gz")
    export = subprocess.run([os.path.join(session.prefix, "bin", "rootline-scan"), "--ncdu",
                             os.path.join(drive, "big")], capture_output=True, check=True).stdout
    subprocess.run(["gzip"], input=export, stdout=open(exported, "wb"), check=True)
    press_keys(display, "alt+f", "o")
    type_into_dialog(program, "Open saved read", exported, display)
    program.wait_for("the caption of the ncdu export", lambda: program.caption() ==
                     f"Rootline - big.json.gz: {os.path.join(drive, 'big')}"[:90])
    check(program.status_labels()[0] == "ncdu export: big.json.gz",
          f"status bar {program.status_labels()}")
    check([name for name, _ in program.rows()][:2] == ["big", "inner"],
          f"rows of the export {program.rows()}")
    screenshot("e2e-ncdu-export.png", display)

    # Read folder with the folder chooser.
    press_keys(display, "ctrl+o")
    type_into_dialog(program, "Read folder", os.path.join(drive, "big"), display)
    program.wait_for("the caption of the chosen folder",
                     lambda: program.caption() == f"Rootline - {letter}:\\big")
    check(program.status_labels()[0] == drive_status(drive, letter),
          f"status bar {program.status_labels()}")

    press_keys(display, "ctrl+q")
    expect_exit(program.process, "Ctrl+Q")


def wrong_path(session):
    drive, display = session.drive, session.display
    notes = os.path.join(drive, "notes.txt")
    program = session.start(notes)

    def error_texts():
        return [n.get_name() for n in program.nodes()
                if n.get_role_name() == "label" and "cannot be opened" in (n.get_name() or "")]

    texts = program.wait_for("the error box", error_texts)
    check(len(texts) == 1 and texts[0].startswith("The saved read notes.txt cannot be opened"),
          f"error texts {texts}")
    screenshot("e2e-folder-error.png", display)
    # The box has the main window's caption; it is the smaller one.
    windows = xdotool("search", "--onlyvisible", "--name", "^Rootline$", display=display).split()
    sizes = {w: xdotool("getwindowgeometry", "--shell", w, display=display) for w in windows}
    box = min(windows, key=lambda w: int(sizes[w].split("WIDTH=")[1].split()[0]))
    subprocess.run(["xdotool", "key", "--window", box, "Return"], capture_output=True,
                   env=dict(os.environ, DISPLAY=display))
    program.wait_for("the error box to close", lambda: not error_texts())
    check(program.process.poll() is None, "the program ended after the error")

    # Still usable: the drive's button reads the drive.
    buttons = program.wait_for("the drive bar", program.drive_buttons)
    mounts = [m for m, _ in buttons]
    letter = chr(ord("c") + mounts.index(drive))
    bx, by, bw, bh = buttons[mounts.index(drive)][1]
    click(bx + bw // 2, by + bh // 2, display)
    program.wait_for("the caption of the drive read after the error",
                     lambda: program.caption() == f"Rootline - {letter}:\\")
    print("e2e folder commands: all checks passed")


if __name__ == "__main__":
    main(os.path.abspath(__file__), run, tools=[("xclip", "xclip")])
