#!/usr/bin/env python3
"""Writes resources/rootline.svg, the menu entry's scalable icon, from the
program's 64 x 64 picture resources/RootlineIcon64.xpm: each run of pixels of
one colour becomes a rectangle, runs that repeat on the rows below grow into
one, so that the icon scales to any size with the picture's own crisp edges.

Run it after editing the picture; commit both files."""
import pathlib
import re

RESOURCES = pathlib.Path(__file__).resolve().parent.parent / "resources"


def pixels(text):
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', text)
    width, height, colours, chars = (int(v) for v in strings[0].split()[:4])
    palette = {}
    for line in strings[1:1 + colours]:
        key, value = line[:chars], line[chars:].split()[-1]
        palette[key] = None if value.lower() == "none" else value.lower()
    rows = [[palette[row[i:i + chars]] for i in range(0, width * chars, chars)]
            for row in strings[1 + colours:1 + colours + height]]
    return width, height, rows


def rectangles(rows):
    """(x, y, width, height, colour) covering every coloured pixel once."""
    open_runs, done = {}, []
    for y, row in enumerate(rows + [[None] * len(rows[0])]):
        runs, x = set(), 0
        while x < len(row):
            end = x
            while end < len(row) and row[end] == row[x]:
                end += 1
            if row[x] is not None:
                runs.add((x, end - x, row[x]))
            x = end
        for run in list(open_runs):
            if run not in runs:
                start = open_runs.pop(run)
                done.append((run[0], start, run[1], y - start, run[2]))
        for run in runs:
            open_runs.setdefault(run, y)
    return sorted(done, key=lambda r: (r[1], r[0]))


def main():
    width, height, rows = pixels((RESOURCES / "RootlineIcon64.xpm").read_text())
    lines = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'viewBox="0 0 {width} {height}" shape-rendering="crispEdges">',
             "<title>Rootline</title>"]
    lines += [f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{c}"/>'
              for x, y, w, h, c in rectangles(rows)]
    lines.append("</svg>")
    (RESOURCES / "rootline.svg").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
