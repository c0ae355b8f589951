#!/usr/bin/env python3
"""Times a cold read of rootline-scan against gdu and du: nothing of the tree
is in memory when a tool starts.

Dropping the page cache (/proc/sys/vm/drop_caches) is not allowed everywhere,
so each tree lives on an ext4 image of its own, attached to a loop device that
reads the image with direct I/O (past the host's cache); the file system is
mounted afresh before every run of every tool and unmounted after it, which
leaves none of its directories or inodes cached. Two trees: the synthetic tree
of scan_bench.py and the shape of /usr (every directory, and every file as a
sparse file of its length, since a read looks at the metadata only). Needs
root; skips with a message otherwise.

The tools run in turn, rootline-scan, gdu, du, then again; the figures are the
median wall times, what each run read from the device (reads, bytes, reads in
flight on average, from /sys/block/*/stat) and the ratios the goals are set in:
  rootline-scan / gdu -n -p -x   cold wall time (goal at most 0.5)
  rootline-scan --threads 1 / du -sx   cold wall time

Beside the tools runs the device alone: the reads one cold run of
rootline-scan issued (traced with the kernel's block_rq_issue event), replayed
by fio straight from the device, all of them known in advance and 256 in
flight. No tool that reads those blocks can finish sooner, so its time over
gdu's is the least ratio this device allows. Skipped with a message where fio
or the kernel's trace files are missing.
"""

import argparse
import contextlib
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_bench import generate  # noqa: E402


def sh(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout.strip()


@contextlib.contextmanager
def attached(image):
    device = sh("losetup", "--find", "--show", "--direct-io=on", image)
    try:
        yield device
    finally:
        sh("losetup", "--detach", device)


@contextlib.contextmanager
def mounted(device, point, *options):
    sh("mount", *options, device, point)
    try:
        yield point
    finally:
        sh("umount", point)


def copy_shape(source, target):
    """Every directory and symbolic link of source, every file as a sparse file of its length."""
    for folder, directories, files in os.walk(source):
        here = os.path.join(target, os.path.relpath(folder, source))
        for name in directories:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                os.symlink(os.readlink(path), os.path.join(here, name))
            elif os.lstat(path).st_dev == os.lstat(source).st_dev:
                os.mkdir(os.path.join(here, name))
        directories[:] = [name for name in directories
                          if os.path.isdir(os.path.join(here, name))
                          and not os.path.islink(os.path.join(here, name))]
        for name in files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            copy = os.path.join(here, name)
            if os.path.islink(path):
                os.symlink(os.readlink(path), copy)
            else:
                with open(copy, "wb") as f:
                    f.truncate(info.st_size)


def make_image(image, fill, inodes, megabytes):
    """An ext4 image filled once by fill(mount point); kept while its stamp matches."""
    stamp = image + ".ready"
    if os.path.exists(stamp):
        return
    with contextlib.suppress(FileNotFoundError):
        os.remove(image)
    with open(image, "wb") as f:
        f.truncate(megabytes << 20)
    sh("mkfs.ext4", "-q", "-F", "-N", str(inodes), image)
    with attached(image) as device, tempfile.TemporaryDirectory() as point:
        with mounted(device, point):
            fill(os.path.join(point, "tree"))
    open(stamp, "w").close()


def device_reads(device):
    """Reads done, kilobytes read and milliseconds spent reading (summed over
    the reads in flight) of a block device so far."""
    with open(f"/sys/block/{os.path.basename(device)}/stat") as f:
        fields = [int(field) for field in f.read().split()]
    return fields[0], fields[2] // 2, fields[3]


def cold_run(device, command):
    """Wall time of one run on the freshly mounted image, with what the run
    read from the device: reads, kilobytes, reads in flight on average."""
    with tempfile.TemporaryDirectory() as point, mounted(device, point, "-o", "ro"):
        with open(os.devnull, "wb") as sink:
            before = device_reads(device)
            start = time.perf_counter()
            status = subprocess.run(command + [os.path.join(point, "tree")], stdout=sink).returncode
            wall = time.perf_counter() - start
            reads, kilobytes, busy = (b - a for a, b in zip(before, device_reads(device)))
    if status != 0:
        sys.exit(f"{command[0]} failed with status {status}")
    return wall, (reads, kilobytes, busy / 1000 / wall)


TRACING = "/sys/kernel/tracing"
ISSUE_EVENT = os.path.join(TRACING, "events", "block", "block_rq_issue")
# Reads the device alone keeps in flight: far more than any tool does.
REPLAY_DEPTH = 256


def set_trace(folder, name, value):
    with open(os.path.join(folder, name), "w") as f:
        f.write(value)


def traced_reads(device, command):
    """The reads (byte offset, byte length) that one cold run of command
    issued to the device, in the order they were issued."""
    major, minor = (int(part) for part in sh("lsblk", "-dno", "MAJ:MIN", device).split(":"))
    with open(os.path.join(TRACING, "buffer_size_kb")) as f:
        # "7 (expanded: 1408)" before the buffer was first used.
        buffer_size = f.read().replace(")", "").split()[-1]
    set_trace(TRACING, "tracing_on", "0")
    set_trace(TRACING, "trace", "")
    # Per processor: room for some 150 000 reads issued from one of them.
    set_trace(TRACING, "buffer_size_kb", "16384")
    set_trace(ISSUE_EVENT, "filter", f"dev == {(major << 20) | minor}")
    set_trace(ISSUE_EVENT, "enable", "1")
    set_trace(TRACING, "tracing_on", "1")
    try:
        _, (issued, _, _) = cold_run(device, command)
    finally:
        set_trace(TRACING, "tracing_on", "0")
        set_trace(ISSUE_EVENT, "enable", "0")
        set_trace(ISSUE_EVENT, "filter", "0")
    with open(os.path.join(TRACING, "trace")) as f:
        lines = f.read().splitlines()
    set_trace(TRACING, "trace", "")
    set_trace(TRACING, "buffer_size_kb", buffer_size)
    reads = []
    for line in lines:
        # ... block_rq_issue: 7,0 RA 131072 () 4194568 + 256 be,0,4 [rootline-scan]
        fields = line.split("block_rq_issue:", 1)[-1].split()
        if len(fields) > 5 and "R" in fields[1] and "+" in fields:
            plus = fields.index("+")
            reads.append((int(fields[plus - 1]) * 512, int(fields[plus + 1]) * 512))
    # A trace buffer that ran over would make the device look faster.
    if len(reads) < issued * 0.99:
        sys.exit(f"the trace holds {len(reads)} of the {issued} reads done")
    return reads


def device_alone(device, reads):
    """Seconds the device takes to serve the reads with REPLAY_DEPTH in flight."""
    with tempfile.NamedTemporaryFile("w", suffix=".iolog") as log:
        log.write("fio version 2 iolog\ndevice add\ndevice open\n")
        log.writelines(f"device read {offset} {length}\n" for offset, length in reads)
        log.write("device close\n")
        log.flush()
        report = sh("fio", "--name=replay", f"--read_iolog={log.name}",
                    f"--replay_redirect={device}", "--replay_no_stall=1", "--direct=1",
                    "--ioengine=libaio", f"--iodepth={REPLAY_DEPTH}", "--output-format=json")
    done = json.loads(report)["jobs"][0]["read"]
    if done["total_ios"] != len(reads):
        sys.exit(f"fio replayed {done['total_ios']} of {len(reads)} reads")
    return done["runtime"] / 1000


def can_replay():
    if subprocess.run(["which", "fio"], capture_output=True).returncode != 0:
        return "fio is missing"
    if not os.access(os.path.join(ISSUE_EVENT, "enable"), os.W_OK):
        return f"{ISSUE_EVENT} cannot be written"
    return None


def measure(image, scan, runs):
    tools = {
        "rootline-scan": [scan, "--bytes", "--cluster", "4096"],
        "gdu -n -p -x": ["gdu", "-n", "-p", "-x"],
        "rootline-scan --threads 1": [scan, "--bytes", "--cluster", "4096", "--threads", "1"],
        "du -sx": ["du", "-sx"],
    }
    times = {name: [] for name in tools}
    reads = {name: [] for name in tools}
    alone = []
    replay_missing = can_replay()
    with attached(image) as device:
        trace = None if replay_missing else traced_reads(device, tools["rootline-scan"])
        for _ in range(runs):
            for name, command in tools.items():
                wall, device_figures = cold_run(device, command)
                times[name].append(wall)
                reads[name].append(device_figures)
            if trace:
                alone.append(device_alone(device, trace))
    median = {name: statistics.median(values) for name, values in times.items()}
    # The device's side: a tool that keeps more reads in flight waits less for
    # each one only while the device still serves more reads a second.
    print(f"{'tool':<28}{'median cold wall':>18}{'reads':>9}{'MiB read':>10}"
          f"{'in flight':>11}{'reads/s':>9}")
    for name in tools:
        count, kilobytes, in_flight = (statistics.median(column) for column in zip(*reads[name]))
        print(f"{name:<28}{median[name]:>16.3f} s{count:>9.0f}{kilobytes / 1024:>10.1f}"
              f"{in_flight:>11.1f}{count / median[name]:>9.0f}")
    print(f"  rootline-scan / gdu cold wall       "
          f"{median['rootline-scan'] / median['gdu -n -p -x']:.2f}  (goal at most 0.50)")
    print(f"  --threads 1 / du cold wall          "
          f"{median['rootline-scan --threads 1'] / median['du -sx']:.2f}")
    if replay_missing:
        print(f"  the device alone: skipped, {replay_missing}")
        return
    device_time = statistics.median(alone)
    print(f"  the device alone: {len(trace)} reads, {REPLAY_DEPTH} in flight, {device_time:.3f} s")
    print(f"  device alone / gdu                  "
          f"{device_time / median['gdu -n -p -x']:.2f}  (no tool reading these blocks does better)")
    print(f"  rootline-scan / device alone        "
          f"{median['rootline-scan'] / device_time:.2f}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.path.join(here, "..", "build")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scan", default=os.path.join(build, "rootline-scan"))
    parser.add_argument("--images", default=os.path.join(build, "bench-cold"))
    parser.add_argument("--real", default="/usr", help="a real tree whose shape is copied")
    parser.add_argument("--directories", type=int, default=100000)
    parser.add_argument("--files", type=int, default=1000000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("skipped: a cold read needs root (loop devices and mounts)")
        return
    for tool in ("gdu", "losetup", "mkfs.ext4"):
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            sys.exit(f"{tool} is missing")
    os.makedirs(args.images, exist_ok=True)
    synthetic = os.path.join(args.images, f"synthetic-{args.directories}-{args.files}-{args.seed}.img")
    make_image(synthetic,
               lambda tree: generate(tree, args.directories, args.files, args.seed),
               args.directories + args.files + 10000, 8192)
    real = os.path.join(args.images, "real-" + args.real.strip("/").replace("/", "-") + ".img")
    make_image(real, lambda tree: (os.mkdir(tree), copy_shape(args.real, tree)), 1 << 20, 4096)

    print(f"synthetic tree: {args.directories} directories, {args.files} files, "
          f"seed {args.seed}; {os.cpu_count()} cores; cold: mounted afresh before each run")
    measure(synthetic, args.scan, args.runs)
    print()
    print(f"shape of {args.real}")
    measure(real, args.scan, args.runs)


if __name__ == "__main__":
    main()
