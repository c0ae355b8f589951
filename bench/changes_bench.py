#!/usr/bin/env python3
"""Peak memory and time of rootline-scan --changes on two saved reads of a
million folders, against opening one of them.

Generates two saved reads (kept in build/bench-changes-old.txt and
build/bench-changes-new.txt): a tree of a million folders as rootline-scan
--bytes writes it, and the same tree later, with some folders' files grown
or shrunk, some subtrees gone, some renamed and some new folders. Then,
alternately after a warm-up run of each, `rootline-scan --changes OLD NEW`
(both read into trees, every changed folder written) and `rootline-scan
--bytes OLD` (one saved read read into a tree and written back, as opening
it builds the tree). Prints each one's median wall time and peak memory
(GNU time's maximum resident set), and both as ratios of the one opened;
the comparison's memory is meant to stay within 2.
"""

import argparse
import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_bench import compare, run  # noqa: E402


def shape(folders, rng):
    """Parent of each folder (folder 0 is the top), breadth first."""
    parents = [-1]
    at = 0
    while len(parents) < folders:
        for _ in range(rng.choice((0, 1, 2, 3, 4, 6, 9))):
            if len(parents) == folders:
                break
            parents.append(at)
        at = min(at + 1, len(parents) - 1)
    return parents


def write_saved(path, names, parents, own, top):
    """Writes the live folders (own is not None) in pre-order, children in
    name order, each total the sum of its own files and its subfolders'."""
    count = len(parents)
    children = [[] for _ in range(count)]
    for folder in range(1, count):
        if own[folder] is not None and own[parents[folder]] is not None:
            children[parents[folder]].append(folder)
    totals = [[0, 0] for _ in range(count)]
    order = []
    stack = [0]
    while stack:
        folder = stack.pop()
        order.append(folder)
        children[folder].sort(key=lambda c: names[c])
        stack.extend(reversed(children[folder]))
    depth = [0] * count
    for folder in order[1:]:
        depth[folder] = depth[parents[folder]] + 1
    for folder in reversed(order):
        totals[folder][0] += own[folder][0]
        totals[folder][1] += own[folder][1]
        if folder:
            totals[parents[folder]][0] += totals[folder][0]
            totals[parents[folder]][1] += totals[folder][1]
    with open(path + ".part", "w", newline="") as out:
        lines = []
        for folder in order:
            name = top if folder == 0 else names[folder]
            lines.append(f"{chr(9) * depth[folder]}{name}\t{totals[folder][0]}\t{totals[folder][1]}\r\n")
            if len(lines) > 10000:
                out.write("".join(lines))
                lines = []
        out.write("".join(lines))
    os.replace(path + ".part", path)


def generate(old_path, new_path, folders, seed):
    """Both saved reads, unless they are there already."""
    if os.path.exists(old_path) and os.path.exists(new_path):
        return
    rng = random.Random(seed)
    parents = shape(folders, rng)
    names = [f"dir{folder}" for folder in range(folders)]
    own = []
    for _ in range(folders):
        size = rng.randint(0, 1 << 20)
        own.append((size, size + 4095 & ~4095))
    write_saved(old_path, names, parents, own, "/srv/bench")

    later = list(own)
    for folder in range(1, folders):
        draw = rng.random()
        if draw < 0.05:
            size = rng.randint(0, 1 << 21)
            later[folder] = (size, size + 4095 & ~4095)
        elif draw < 0.055:
            later[folder] = None  # gone with everything below it
        elif draw < 0.06:
            names[folder] = f"renamed{folder}"
    # Gone below a gone folder too.
    for folder in range(1, folders):
        if later[parents[folder]] is None:
            later[folder] = None
    for _ in range(folders // 50):
        parents.append(rng.randrange(folders))
        names.append(f"new{len(names)}")
        size = rng.randint(0, 1 << 20)
        later.append((size, size + 4095 & ~4095))
    write_saved(new_path, names, parents, later, "/srv/bench")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.path.join(here, "..", "build")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scan", default=os.path.join(build, "rootline-scan"))
    parser.add_argument("--old", default=os.path.join(build, "bench-changes-old.txt"))
    parser.add_argument("--new", default=os.path.join(build, "bench-changes-new.txt"))
    parser.add_argument("--folders", type=int, default=1000000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    start = time.perf_counter()
    generate(os.path.abspath(args.old), os.path.abspath(args.new), args.folders, args.seed)
    print(f"saved reads: {os.path.getsize(args.old) / (1 << 20):.0f} MiB and "
          f"{os.path.getsize(args.new) / (1 << 20):.0f} MiB, ready in "
          f"{time.perf_counter() - start:.1f} s")

    peer = "--bytes OLD (open one)"
    report = os.path.abspath(args.old) + ".time"
    tools = {
        "--changes OLD NEW": lambda: run([args.scan, "--changes", args.old, args.new], report),
        peer: lambda: run([args.scan, "--bytes", args.old], report),
    }
    compare(tools, peer, args.runs, "rootline-scan", "open")


if __name__ == "__main__":
    main()
