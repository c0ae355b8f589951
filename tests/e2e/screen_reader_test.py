#!/usr/bin/python3
"""The installed program as a screen-reader user meets it: only through the
desktop's accessibility bus (AT-SPI, what Orca reads) and the keyboard.

In a private mount namespace (root only) a small tmpfs with a known tree is a
drive. The test finds the drive's button by its name and presses it by its
action, reads the current row's name, size and state, moves with keys and
hears each new focused row through the bus's focus events, reaches a row far
beyond the screen by its index, expands and collapses by action, opens the
Folder menu and Set Colors by keys and reads their items, reads the status
fields after the read and the help window, and exits by keys.
"""

import os
import sys
import time

# The helpers beside this file; no compiled cache is left in the sources.
sys.dont_write_bytecode = True
from e2e_desktop import (MIB, Session, check, expect_exit, fail, main, press_keys, screenshot,
                         send_key, status_size_text, write_file, xdotool)

PAGE = 4096
DRIVE_BYTES = 16 * MIB
# More subdirectories than any screen shows rows.
MANY = 6000
FILES = {"big/data": 3 * MIB, "big/inner/blob": MIB, "small/f": 1}


def make_drive(folder):
    for path, size in FILES.items():
        write_file(os.path.join(folder, path), size)
    for i in range(MANY):
        os.makedirs(os.path.join(folder, "many", f"d{i:04}"))


class Reader:
    """What a screen reader hears: the bus's focus events, and the states and
    texts of what they name."""

    def __init__(self, program):
        from gi.repository import GLib
        self.program = program
        self.Atspi = program.Atspi
        self.context = GLib.MainContext.default()
        self.heard = []
        self.listener = self.Atspi.EventListener.new(self.hear)
        self.listener.register("object:state-changed:focused")

    def hear(self, event):
        if event.detail1 == 1:
            self.heard.append(event.source)

    def listen(self, seconds=0.5):
        deadline = time.time() + seconds
        while time.time() < deadline:
            while self.context.iteration(False):
                pass
            time.sleep(0.05)

    def states(self, node):
        state_set = node.get_state_set()
        return {name for name in ("focused", "selected", "expandable", "expanded", "collapsed",
                                  "checked", "showing")
                if state_set.contains(getattr(self.Atspi.StateType, name.upper()))}

    def row(self, node):
        """A row as heard: (name, description, its states of a tree row)."""
        return (node.get_name(), node.get_description(),
                self.states(node) & {"focused", "selected", "expandable", "expanded",
                                     "collapsed"})

    def next_focus(self, what, keys, display):
        """Presses keys and returns the row whose focus is heard last."""
        self.heard.clear()
        press_keys(display, *keys)
        rows = []

        def heard_row():
            self.listen(0.3)
            rows[:] = [n for n in self.heard if n.get_role_name() == "table cell"]
            return rows[-1] if rows else None

        return self.program.wait_for(f"the focus on a row after {what}", heard_row, timeout=10)


def top_level(program, accepts):
    """The program's first window that `accepts`."""
    windows = [program.app.get_child_at_index(i) for i in range(program.app.get_child_count())]
    return next((n for n in windows if n is not None and accepts(n)), None)


def actions(node):
    action = node.get_action_iface()
    return [action.get_action_name(i) for i in range(action.get_n_actions())] if action else []


def do_action(node, name):
    names = actions(node)
    check(name in names, f"{node.get_name()!r} has no action {name}, only {names}")
    node.get_action_iface().do_action(names.index(name))


def run():
    session = Session(make_drive, drive_bytes=DRIVE_BYTES)
    try:
        steps(session)
    finally:
        session.close()


def steps(session):
    program = session.start()
    drive, display = session.drive, session.display
    reader = Reader(program)

    # The drive's button, found by its name alone and pressed by its action.
    def drive_button():
        return next((n for n in program.nodes(program.main_window())
                     if n.get_role_name() == "push button" and n.get_name().startswith("Drive ")
                     and n.get_name().endswith(f" ({drive})")), None)

    button = program.wait_for(f"a push button named \"Drive x ({drive})\"", drive_button)
    letter = button.get_name()[len("Drive ")]
    check("checked" not in reader.states(button), "the drive is checked before its read")
    do_action(button, "Press")
    program.wait_for("the caption of the read drive",
                     lambda: program.caption() == f"Rootline - {letter}:\\")
    check("checked" in reader.states(button), "the drive read is not checked")
    window = program.main_window()
    check(window.get_role_name() == "frame",
          f"the main window's role is {window.get_role_name()}")

    # The status fields: a status bar of the drive's space, the size mode
    # and the live outline's state.
    used = sum(-(-size // PAGE) * PAGE for size in FILES.values())
    status = next((n for n in program.nodes(window) if n.get_role_name() == "status bar"), None)
    check(status is not None, "no status bar")
    fields = [status.get_child_at_index(i) for i in range(status.get_child_count())]
    texts = [n.get_name() for n in fields if n.get_role_name() == "label"]
    free = f"{letter}: "
    check(len(texts) == 3 and texts[0].startswith(free) and
          texts[0].endswith(f" free, {status_size_text(DRIVE_BYTES)} total") and
          texts[1] == "File size" and texts[2].startswith("Live: "), f"status fields {texts}")

    # The rows: a tree whose current row is focused, each row with its size
    # text and level, and whether it is open.
    tree = program.row_tree()
    top = f"{letter}:"
    check(tree.get_child_count() == 4, f"{tree.get_child_count()} rows after the read")
    current = program.wait_for("the focused row", lambda: next(
        (tree.get_child_at_index(i) for i in range(tree.get_child_count())
         if "focused" in reader.states(tree.get_child_at_index(i))), None))
    check(reader.row(current) ==
          (top, "0.0 Kb, level 1", {"focused", "selected", "expandable", "expanded"}),
          f"the current row reads {reader.row(current)}")

    # Each key's new row is heard with its state.
    big = ("big", "4.0 Mb, level 2", {"focused", "selected", "expandable", "collapsed"})
    many = ("many", "0.0 Kb, level 2", {"focused", "selected", "expandable", "collapsed"})
    small = ("small", "0.0 Kb, level 2", {"focused", "selected"})
    for keys, expected in [(["Down"], big), (["Down"], many), (["Down"], small), (["Up"], many),
                           (["Home"], (top, "0.0 Kb, level 1",
                                       {"focused", "selected", "expandable", "expanded"})),
                           (["End"], small)]:
        heard = reader.row(reader.next_focus(" ".join(keys), keys, display))
        check(heard == expected, f"after {keys} the reader hears {heard}, not {expected}")

    # Expand by action: many's rows join the tree, and a row far beyond the
    # screen is there by its index; Collapse takes them away again.
    many_row = tree.get_child_at_index(2)
    do_action(many_row, "Expand")
    program.wait_for("many's subdirectories as rows",
                     lambda: tree.get_child_count() == 4 + MANY)
    check(actions(tree.get_child_at_index(2)) == ["Collapse"],
          f"an open row's actions: {actions(tree.get_child_at_index(2))}")
    far = tree.get_child_at_index(3 + 5000)
    check(far is not None and (far.get_name(), far.get_description()) ==
          ("d5000", "0.0 Kb, level 3"), f"row 5003 reads {far and reader.row(far)}")
    check("showing" not in reader.states(far), "a row beyond the screen says it is showing")
    check(actions(far) == [], f"a leaf has actions {actions(far)}")
    do_action(tree.get_child_at_index(2), "Collapse")
    program.wait_for("many collapsed", lambda: tree.get_child_count() == 4)
    check("collapsed" in reader.states(tree.get_child_at_index(2)), "many is not collapsed")

    # The Folder menu from its key, read item by item.
    press_keys(display, "Up", "alt+d")
    menu = program.wait_for("the Folder menu showing", lambda: next(
        (n for n in program.nodes(window) if n.get_role_name() == "popup menu"
         and "showing" in reader.states(n) and n.get_child_count() > 0 and
         n.get_child_at_index(0).get_name() == "Open in file manager"), None))
    items = [menu.get_child_at_index(i).get_name() for i in range(menu.get_child_count())]
    check(items == ["Open in file manager", "Copy path", "Read this folder again",
                    "Largest files...", "", "Zoom in", "Zoom out", "", "Move to Trash..."],
          f"the Folder menu reads {items}")
    press_keys(display, "Escape", "Escape")

    # Set Colors from the keys: four palettes named by their labels, each of
    # sixteen radio buttons named by their colours. OK has the keyboard;
    # Tab goes to Cancel and on to the first palette, whose checked colour is
    # heard, Right picks its next colour, which is heard, and Tab goes on to
    # the next palette.
    press_keys(display, "alt+o", "s")
    dialog = program.wait_for("the Set Colors dialog", lambda: next(
        (program.app.get_child_at_index(i) for i in range(program.app.get_child_count())
         if program.app.get_child_at_index(i).get_name() == "Set Colors"), None))
    check(dialog.get_role_name() == "dialog", f"Set Colors is a {dialog.get_role_name()}")
    palettes = [n for n in program.nodes(dialog) if n.get_role_name() == "panel"]
    check([n.get_name() for n in palettes] == ["Bar color", "Bar text", "Window", "Text"],
          f"palettes {[n.get_name() for n in palettes]}")
    bar = palettes[0]
    colours = [bar.get_child_at_index(i) for i in range(bar.get_child_count())]
    check([n.get_role_name() for n in colours] == ["radio button"] * 16,
          "the choices are not sixteen radio buttons")
    check([n.get_name() for n in colours][:4] == ["Black", "Maroon", "Green", "Olive"],
          f"colours {[n.get_name() for n in colours]}")
    checked = [n.get_name() for n in colours if "checked" in reader.states(n)]
    check(checked == ["Silver"], f"the bar palette's checked colour {checked}")
    dialog_window = xdotool("search", "--onlyvisible", "--name", "^Set Colors$",
                            display=display).split()[0]
    reader.heard.clear()
    for key in ("Tab", "Tab", "Right", "Tab"):
        send_key(dialog_window, key, display)
        time.sleep(0.3)
    heard = []

    def heard_both():
        reader.listen(0.3)
        heard[:] = [n.get_name() for n in reader.heard if n.get_role_name() == "radio button"]
        return heard[-3:] == ["Silver", "Red", "Maroon"]

    program.wait_for(lambda: f"Silver, Red and Maroon heard, not {heard}", heard_both, timeout=10)
    check([n.get_name() for n in colours if "checked" in reader.states(n)] == ["Red"],
          "Right did not check Red")
    send_key(dialog_window, "Escape", display)
    program.wait_for("Set Colors closed", lambda: "showing" not in reader.states(dialog))
    # What the mouse's tooltip tells of the current row, from Ctrl+F1.
    press_keys(display, "ctrl+F1")
    tip = program.wait_for("the row's tooltip", lambda: top_level(
        program, lambda n: n.get_role_name() == "tool tip" and "showing" in reader.states(n)))
    check(os.path.join(drive, "many") in tip.get_name(), f"the tooltip reads {tip.get_name()!r}")
    press_keys(display, "Escape")

    # A message is an alert whose text a reader finds in it: Delete asks
    # before the trash, and Esc says no.
    press_keys(display, "Delete")
    alert = program.wait_for("the question before the trash", lambda: top_level(
        program, lambda n: n.get_role_name() == "alert" and "showing" in reader.states(n)))
    words = " ".join(n.get_name() for n in program.nodes(alert) if n.get_role_name() == "label")
    check(os.path.join(drive, "many") in words, f"the question reads {words!r}")
    send_key(xdotool("search", "--onlyvisible", "--name", "^Move to Trash$",
                     display=display).split()[0], "Escape", display)
    program.wait_for("the question closed", lambda: "showing" not in reader.states(alert))
    check(os.path.isdir(os.path.join(drive, "many")), "many went to the trash")

    # The About box from its keys: its texts, and Enter closes it.
    press_keys(display, "alt+h", "a")
    about = program.wait_for("the About box", lambda: top_level(
        program, lambda n: n.get_name() == "About" and "showing" in reader.states(n)))
    texts = [n.get_name() for n in program.nodes(about) if n.get_role_name() == "label"]
    check("Rootline" in texts and any(t.startswith("Version ") for t in texts),
          f"the About box reads {texts}")
    send_key(xdotool("search", "--onlyvisible", "--name", "^About$", display=display).split()[0],
             "Return", display)
    program.wait_for("the About box closed", lambda: "showing" not in reader.states(about))

    screenshot("e2e-screen-reader.png", display)

    # The help window is a frame named by its caption.
    press_keys(display, "F1")
    help_window = program.wait_for("the help window", lambda: next(
        (program.app.get_child_at_index(i) for i in range(program.app.get_child_count())
         if program.app.get_child_at_index(i).get_name().startswith("Rootline Help")), None))
    check(help_window.get_role_name() == "frame",
          f"the help window's role is {help_window.get_role_name()}")

    press_keys(display, "ctrl+q")
    expect_exit(program.process, "Ctrl+Q")
    print("e2e: all checks passed")


if __name__ == "__main__":
    main(os.path.abspath(__file__), run)
