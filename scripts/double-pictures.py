#!/usr/bin/env python3
"""Writes resources/NAME@2x.xpm beside every resources/NAME.xpm: the same picture
at twice its size, each pixel doubled (nearest neighbour), so that a screen
scaled by two shows the pictures as crisp as at their own size.

Run it after editing a picture; commit both files."""
import pathlib
import re

RESOURCES = pathlib.Path(__file__).resolve().parent.parent / "resources"


def double(text: str, name: str) -> str:
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', text)
    width, height, colours, chars = (int(v) for v in strings[0].split()[:4])
    colour_lines = strings[1:1 + colours]
    rows = strings[1 + colours:1 + colours + height]
    if any(len(row) != width * chars for row in rows) or len(rows) != height:
        raise SystemExit(f"{name}: rows do not match {width} x {height}")
    doubled = []
    for row in rows:
        pixels = [row[i:i + chars] for i in range(0, len(row), chars)]
        line = "".join(p * 2 for p in pixels)
        doubled += [line, line]
    body = [f"{width * 2} {height * 2} {colours} {chars}"] + colour_lines + doubled
    quoted = ",\n".join(f'"{s}"' for s in body)
    return f"/* XPM */\nstatic const char* {name.replace('@', '_')}[] = {{\n{quoted}\n}};\n"


def main() -> None:
    for source in sorted(RESOURCES.glob("*.xpm")):
        if source.stem.endswith("@2x"):
            continue
        target = source.with_name(source.stem + "@2x.xpm")
        target.write_text(double(source.read_text(), target.stem))


if __name__ == "__main__":
    main()
