#!/usr/bin/env python3
"""Times rootline-scan against du on one synthetic directory tree.

Generates a tree with a fixed seed (100 000 directories and 1 000 000 files by
default; sizes and depths varied, a few hard and symbolic links), then reads it
with `rootline-scan --bytes` and with `du -sx`, alternately, after a warm-up run
of each, and prints the median wall time, the peak memory and the ratio to du.
The tree is kept (marked by its parameters) so that a second run reuses it.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import time


def generate(root, directories, files, seed):
    stamp = os.path.join(root, ".bench-tree")
    wanted = f"{directories} {files} {seed}\n"
    if os.path.exists(stamp) and open(stamp).read() == wanted:
        return
    if os.path.exists(root):
        subprocess.run(["rm", "-rf", root], check=True)
    os.makedirs(root)
    rng = random.Random(seed)
    paths = [root]
    depths = [0]
    syllables = ["src", "Lib", "cache", "Data", "img", "doc", "tmp", "Build", "x", "node"]
    for i in range(1, directories):
        # Mostly below a recent directory, so that some paths run deep.
        while True:
            if rng.random() < 0.6:
                parent = max(0, len(paths) - 1 - int(rng.expovariate(0.02)))
            else:
                parent = rng.randrange(len(paths))
            if depths[parent] < 24:
                break
        name = rng.choice(syllables) + str(i)
        if rng.random() < 0.05:
            name = "." + name
        path = os.path.join(paths[parent], name)
        os.mkdir(path)
        paths.append(path)
        depths.append(depths[parent] + 1)
    created = []
    for j in range(files):
        directory = paths[min(len(paths) - 1, int(rng.paretovariate(0.8)) - 1)
                          if rng.random() < 0.2 else rng.randrange(len(paths))]
        path = os.path.join(directory, f"f{j}.dat")
        if j % 997 == 0 and created:
            os.link(rng.choice(created), path)
            continue
        if j % 1999 == 0 and created:
            os.symlink(rng.choice(created), path)
            continue
        # Sizes spread from empty to hundreds of megabytes; the blocks stay unwritten.
        size = 0 if rng.random() < 0.05 else min(int(rng.lognormvariate(8.5, 2.5)), 1 << 30)
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        if size:
            os.ftruncate(fd, size)
        os.close(fd)
        if len(created) < 5000:
            created.append(path)
    with open(stamp, "w") as f:
        f.write(wanted)


def run(command, report):
    """Wall time in seconds and peak resident memory in MiB of one run."""
    # GNU time measures the tool alone; a child's own rusage would count the
    # pages it had before exec as well.
    with open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command,
                                stdout=sink).returncode
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command[0]} failed with status {status}")
    with open(report) as f:
        return wall, int(f.read().split()[-1]) / 1024.0


def compare(tools, peer, runs, heading, against):
    """Runs each tool (name: a call giving wall time and peak memory) once to
    warm up, then `runs` times in turn, and prints each one's median wall
    time and peak memory, and both as ratios of `peer`'s; `heading` heads the
    names' column and the ratios are headed "/ `against`"."""
    for measure in tools.values():
        measure()  # warm-up: what the tools read is in the page cache afterwards
    times = {name: [] for name in tools}
    memory = {name: 0.0 for name in tools}
    for _ in range(runs):
        for name, measure in tools.items():
            wall, peak = measure()
            times[name].append(wall)
            memory[name] = max(memory[name], peak)

    base_time = statistics.median(times[peer])
    print(f"{heading:<26}{'median wall':>13}{'peak memory':>15}{'wall / ' + against:>13}"
          f"{'memory / ' + against:>15}")
    for name in tools:
        median = statistics.median(times[name])
        print(f"{name:<26}{median:>11.2f} s{memory[name]:>11.1f} MiB{median / base_time:>13.2f}"
              f"{memory[name] / memory[peer]:>15.2f}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scan", default=os.path.join(here, "..", "build", "rootline-scan"))
    parser.add_argument("--tree", default=os.path.join(here, "..", "build", "bench-tree"))
    parser.add_argument("--directories", type=int, default=100000)
    parser.add_argument("--files", type=int, default=1000000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    print(f"tree: {args.directories} directories, {args.files} files, seed {args.seed}")
    start = time.perf_counter()
    generate(os.path.abspath(args.tree), args.directories, args.files, args.seed)
    print(f"tree ready in {time.perf_counter() - start:.1f} s")

    tools = {
        "rootline-scan": [args.scan, "--bytes", "--cluster", "4096", args.tree],
        "du -sx": ["du", "-sx", args.tree],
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

    peer = statistics.median(times["du -sx"])
    print(f"{'tool':<15}{'median wall':>13}{'peak memory':>14}{'wall / du':>11}")
    for name in tools:
        median = statistics.median(times[name])
        print(f"{name:<15}{median:>11.3f} s{memory[name]:>10.1f} MiB{median / peer:>11.2f}")


if __name__ == "__main__":
    main()
