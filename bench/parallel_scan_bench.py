#!/usr/bin/env python3
"""Times the parallel read of rootline-scan against gdu, and the read without
workers against du, on the synthetic tree and on a real tree (/usr).

In each round every tool reads the tree twice, in turn, after a warm-up run of
each (warm cache): once started directly, for its wall time, and once under
GNU time, for its peak memory (the wrapper itself slows a run of a fifth of a
second by a tenth, which would blur the ratios of the short runs). The figures
are the median wall time and the largest peak memory over the rounds, with the
ratios the goals are set in:
  rootline-scan / gdu -n -p -x   wall time (at most 0.5) and peak memory (at most 0.1)
  rootline-scan --threads 1 / du -sx   wall time (at most 1.0)
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_bench import generate, run  # noqa: E402


def wall_time(command):
    """Wall time in seconds of one run, started directly."""
    with open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        status = subprocess.run(command, stdout=sink).returncode
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command[0]} failed with status {status}")
    return wall


def measure(tree, scan, runs, report, threads):
    parallel = [scan, "--bytes", "--cluster", "4096", tree]
    if threads:
        parallel[1:1] = ["--threads", str(threads)]
    tools = {
        "rootline-scan": parallel,
        "rootline-scan --threads 1": [scan, "--bytes", "--cluster", "4096", "--threads", "1",
                                      tree],
        "gdu -n -p -x": ["gdu", "-n", "-p", "-x", tree],
        "du -sx": ["du", "-sx", tree],
    }
    for command in tools.values():
        run(command, report)
    times = {name: [] for name in tools}
    memory = {name: 0.0 for name in tools}
    for _ in range(runs):
        for name, command in tools.items():
            times[name].append(wall_time(command))
            memory[name] = max(memory[name], run(command, report)[1])
    median = {name: statistics.median(values) for name, values in times.items()}
    print(f"{'tool':<28}{'median wall':>13}{'peak memory':>15}")
    for name in tools:
        print(f"{name:<28}{median[name]:>11.3f} s{memory[name]:>11.1f} MiB")
    print(f"  rootline-scan / gdu wall         {median['rootline-scan'] / median['gdu -n -p -x']:.2f}"
          "  (goal at most 0.50)")
    print(f"  rootline-scan / gdu memory       "
          f"{memory['rootline-scan'] / memory['gdu -n -p -x']:.3f}  (goal at most 0.100)")
    print(f"  --threads 1 / du wall            "
          f"{median['rootline-scan --threads 1'] / median['du -sx']:.2f}  (goal at most 1.00)")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scan", default=os.path.join(here, "..", "build", "rootline-scan"))
    parser.add_argument("--tree", default=os.path.join(here, "..", "build", "bench-tree"))
    parser.add_argument("--real", default="/usr", help="a real tree read as it is")
    parser.add_argument("--directories", type=int, default=100000)
    parser.add_argument("--files", type=int, default=1000000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--threads", type=int, default=0,
                        help="threads of the parallel read (its default when 0)")
    args = parser.parse_args()
    if not shutil.which("gdu"):
        sys.exit("gdu is missing (Debian package gdu)")

    tree = os.path.abspath(args.tree)
    generate(tree, args.directories, args.files, args.seed)
    report = tree + ".time"
    print(f"synthetic tree: {args.directories} directories, {args.files} files, "
          f"seed {args.seed}; {os.cpu_count()} cores")
    measure(tree, args.scan, args.runs, report, args.threads)
    print()
    print(f"real tree: {args.real}")
    measure(args.real, args.scan, args.runs, report, args.threads)


if __name__ == "__main__":
    main()
