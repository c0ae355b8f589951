#!/usr/bin/env python3
"""Times opening a large ncdu export against ncdu's own import of it.

Generates an export of about 1 GB (kept in build/bench-export.json): a tree of
folders ten deep at most, 20 files each, names of 1 to 40 bytes, some hard links, as `ncdu -o` writes it. Then, alternately after a
warm-up run of each, `rootline-scan --bytes EXPORT` (the reader the window
uses: the export read into folders, the tree built, its lines written) and
`ncdu -f EXPORT` on a terminal of its own (script), timed until its browser
sits idle with the whole tree loaded and then quit; its peak memory is its
own VmHWM. (`ncdu -f EXPORT -o FILE` keeps no tree, so it would measure
no import.) Prints each one's median wall time and peak memory, and both as
ratios of ncdu's.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_bench import compare, run  # noqa: E402


def generate(path, megabytes, seed):
    """An export of at least `megabytes` MiB, unless one is there already."""
    target = megabytes << 20
    if os.path.exists(path) and os.path.getsize(path) >= target:
        return
    rng = random.Random(seed)
    letters = "abcdefghijklmnopqrstuvwxyz0123456789._-"
    names = [rng.choice(letters[:26]) + "".join(rng.choice(letters) for _ in range(rng.randint(0, 39)))
             for _ in range(10000)]
    sizes = [rng.randint(0, 1 << 20) for _ in range(10000)]
    inode = 1000
    with open(path + ".part", "w") as out:
        out.write('[1,2,{"progname":"ncdu","progver":"1.18","timestamp":1},\n'
                  '[{"name":"/bench","asize":4096,"dsize":4096,"dev":2049}')
        written = 0
        depth = 0
        folder = 0
        while written < target:
            # Down a level, or back up, so that folders nest up to ten deep.
            if depth < 10 and rng.random() < 0.55:
                folder += 1
                piece = f',\n[{{"name":"dir{folder}","asize":4096,"dsize":4096}}'
                depth += 1
            elif depth > 0:
                piece = "]"
                depth -= 1
            else:
                piece = ""
            files = []
            for _ in range(20):
                name = names[rng.randrange(10000)]
                size = sizes[rng.randrange(10000)]
                if rng.random() < 0.02:
                    inode += 1
                    files.append(f',\n{{"name":"{name}","asize":{size},"dsize":{size + 4095 & ~4095},'
                                 f'"ino":{inode},"hlnkc":true,"nlink":2}}')
                else:
                    files.append(f',\n{{"name":"{name}","asize":{size},'
                                 f'"dsize":{size + 4095 & ~4095}}}')
            piece += "".join(files)
            out.write(piece)
            written += len(piece)
        out.write("]" * depth + "]]\n")
    os.replace(path + ".part", path)


def ncdu_import(export):
    """Wall time in seconds and peak memory in MiB of ncdu's import into its
    browser: run on a terminal of its own, it is timed until it sits idle
    with the tree loaded, its peak read from /proc, and then quit."""
    terminal = subprocess.Popen(["script", "-qec", f"exec ncdu --ignore-config -f '{export}'",
                                 "/dev/null"], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = time.perf_counter()
    pid = None
    while pid is None:
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                    if int(fields[1]) == terminal.pid and open(f"/proc/{entry}/comm").read().strip() == "ncdu":
                        pid = entry
                except OSError:
                    pass
        time.sleep(0.01)
    busy, last_change, peak = -1, start, 0
    while time.perf_counter() - last_change < 1.0:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])
        if ticks != busy:
            busy, last_change = ticks, time.perf_counter()
        with open(f"/proc/{pid}/status") as f:
            peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM"))
        time.sleep(0.02)
    terminal.stdin.write(b"q")
    terminal.stdin.close()
    terminal.wait()
    return last_change - start, peak / 1024.0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scan", default=os.path.join(here, "..", "build", "rootline-scan"))
    parser.add_argument("--export", default=os.path.join(here, "..", "build", "bench-export.json"))
    parser.add_argument("--megabytes", type=int, default=1024)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    if not shutil.which("ncdu"):
        sys.exit("ncdu is not installed (scripts/setup.sh installs it)")

    start = time.perf_counter()
    generate(os.path.abspath(args.export), args.megabytes, args.seed)
    size = os.path.getsize(args.export) / (1 << 20)
    print(f"export: {size:.0f} MiB, ready in {time.perf_counter() - start:.1f} s")

    peer = "ncdu -f (its browser)"
    report = os.path.abspath(args.export) + ".time"
    tools = {
        "rootline-scan --bytes": lambda: run([args.scan, "--bytes", args.export], report),
        peer: lambda: ncdu_import(os.path.abspath(args.export)),
    }
    compare(tools, peer, args.runs, "tool", "ncdu")


if __name__ == "__main__":
    main()
