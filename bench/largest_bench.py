#!/usr/bin/env python3
"""Times rootline-scan --largest against the plain read of the same tree.

Uses scan_bench.py's synthetic tree (100 000 directories and 1 000 000 files
by default, kept in build/bench-tree), reads it with `rootline-scan --largest
100` and with `rootline-scan --bytes`, alternately, after a warm-up run of
each, and prints the median wall time, the peak memory and the ratio of each
to the plain read.
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_bench import generate, run  # noqa: E402


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scan", default=os.path.join(here, "..", "build", "rootline-scan"))
    parser.add_argument("--tree", default=os.path.join(here, "..", "build", "bench-tree"))
    parser.add_argument("--directories", type=int, default=100000)
    parser.add_argument("--files", type=int, default=1000000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    print(f"tree: {args.directories} directories, {args.files} files, seed {args.seed}")
    start = time.perf_counter()
    generate(os.path.abspath(args.tree), args.directories, args.files, args.seed)
    print(f"tree ready in {time.perf_counter() - start:.1f} s")

    plain = "rootline-scan --bytes"
    tools = {
        plain: [args.scan, "--bytes", "--cluster", "4096", args.tree],
        f"rootline-scan --largest {args.count}":
            [args.scan, "--largest", str(args.count), "--cluster", "4096", args.tree],
    }
    report = os.path.join(os.path.abspath(args.tree) + ".time")
    for command in tools.values():
        run(command, report)  # warm-up: the tree's inodes are in the cache afterwards
    times = {name: [] for name in tools}
    memory = {name: 0.0 for name in tools}
    for _ in range(args.runs):
        for name, command in tools.items():
            wall, peak = run(command, report)
            times[name].append(wall)
            memory[name] = max(memory[name], peak)

    peer = statistics.median(times[plain])
    print(f"{'tool':<30}{'median wall':>13}{'peak memory':>14}{'wall / plain':>14}")
    for name in tools:
        median = statistics.median(times[name])
        print(f"{name:<30}{median:>11.3f} s{memory[name]:>10.1f} MiB{median / peer:>14.2f}")


if __name__ == "__main__":
    main()
