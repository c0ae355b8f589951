#!/usr/bin/env python3
"""Peak memory per directory of rootline-scan, against gdu, at 250 000,
500 000 and 1 000 000 directories.

Each tree is a ten-way tree of empty directories (kept in build/ and marked by
its size, so a second run reuses it). Every tool reads every tree and an empty
directory under GNU time, in turn, after a warm-up run; the figure of a size is
its peak resident memory above the empty run, divided by the directories, and
the bytes per directory are the least-squares slope over the three sizes.
  rootline-scan bytes per directory   (goal at most 96)
The window's figure comes from build/bench/window_scale_bench, whose
bytes_per_directory line is fitted the same way (goal at most 128).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_bench import run  # noqa: E402

SIZES = (250000, 500000, 1000000)


def generate(root, directories):
    """Directory i holds directories 10i+1 to 10i+10 of those below the count."""
    stamp = os.path.join(root, ".bench-tree")
    wanted = f"{directories}\n"
    if os.path.exists(stamp) and open(stamp).read() == wanted:
        return
    if os.path.exists(root):
        subprocess.run(["rm", "-rf", root], check=True)
    paths = [root]
    os.makedirs(root)
    for i in range(1, directories):
        path = os.path.join(paths[(i - 1) // 10], f"d{i:07d}")
        os.mkdir(path)
        paths.append(path)
    with open(stamp, "w") as f:
        f.write(wanted)


def slope(points):
    """Least-squares slope of (x, y) points."""
    mean_x = sum(x for x, _ in points) / len(points)
    mean_y = sum(y for _, y in points) / len(points)
    return (sum((x - mean_x) * (y - mean_y) for x, y in points)
            / sum((x - mean_x) ** 2 for x, _ in points))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scan", default=os.path.join(here, "..", "build", "rootline-scan"))
    parser.add_argument("--trees", default=os.path.join(here, "..", "build", "bench-memory"))
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    if not shutil.which("gdu"):
        sys.exit("gdu is missing (Debian package gdu)")

    trees = {size: os.path.join(os.path.abspath(args.trees), str(size)) for size in SIZES}
    for size, tree in trees.items():
        generate(tree, size)
    tools = {
        "rootline-scan": [args.scan, "--bytes", "--cluster", "4096"],
        "gdu -n -p -x": ["gdu", "-n", "-p", "-x"],
    }
    with tempfile.TemporaryDirectory() as empty:
        report = os.path.join(empty, ".time")
        os.mkdir(os.path.join(empty, "tree"))
        paths = {0: os.path.join(empty, "tree"), **trees}
        for command in tools.values():
            run(command + [trees[SIZES[0]]], report)
        # The smallest peak of the runs: other activity only adds.
        peak = {(name, size): float("inf") for name in tools for size in paths}
        for _ in range(args.runs):
            for size, path in paths.items():
                for name, command in tools.items():
                    peak[name, size] = min(peak[name, size], run(command + [path], report)[1])

    print(f"{'tool':<16}" + "".join(f"{size:>12}" for size in SIZES) + f"{'fitted':>10}")
    fitted = {}
    for name in tools:
        points = [(size, (peak[name, size] - peak[name, 0]) * 1048576) for size in SIZES]
        fitted[name] = slope(points)
        print(f"{name:<16}" + "".join(f"{y / x:>10.1f} B" for x, y in points)
              + f"{fitted[name]:>8.1f} B")
    print("  (peak resident memory above an empty run, per directory)")
    print(f"  rootline-scan / gdu bytes per directory  "
          f"{fitted['rootline-scan'] / fitted['gdu -n -p -x']:.3f}")
    print(f"  rootline-scan bytes per directory        {fitted['rootline-scan']:.1f}"
          "  (goal at most 96)")


if __name__ == "__main__":
    main()
