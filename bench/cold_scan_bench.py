#!/usr/bin/env python3
"""Times a cold read of rootline-scan against gdu and du: nothing of the tree
is in memory when a tool starts.

Two ways to start cold, chosen by what the machine allows (and said in the
first line):
  drop caches  root and a writable /proc/sys/vm/drop_caches: the trees stay
               where they are (the synthetic tree of scan_bench.py beside the
               build, and /usr itself) and the page cache, dentries and inodes
               are dropped before every run of every tool;
  loop device  root only: each tree lives on an ext4 image of its own, read
               through a loop device with direct I/O and mounted afresh before
               every run (the shape of /usr: every directory, every file as a
               sparse file of its length, since a read looks at the metadata).
Without root it skips with a message.

The tools run in turn, rootline-scan, gdu, du, then again; the figures are
medians of each tool's wall time, system and user time, what it read from the
device (reads, bytes, reads in flight on average, from /sys/block/*/stat; in
the drop caches form the disk is shared, so other readers count too) and the
floor: the reads divided by the most the device serves a second (fio, random
4 KiB direct reads, 1 to 128 in flight, measured before the rounds). The ratios
the goals are set in:
  rootline-scan / gdu -n -p -x   cold wall time (goal at most 0.5)
  rootline-scan / its floor      (goal at most 1.5)
  rootline-scan / gdu            system time (goal at most 1.0)
  rootline-scan --threads 1 / du -sx   cold wall time

In the loop device form the device alone runs beside the tools as well: the
reads one cold run of rootline-scan issued (traced with the kernel's
block_rq_issue event; tracefs is mounted when it is not), replayed by fio
straight from the device, all of them known in advance and 256 in flight.
Skipped with a message where fio or the kernel's trace files are missing.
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

DROP_CACHES = "/proc/sys/vm/drop_caches"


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


def stat_file(device):
    """The /sys statistics of a block device given by path (/dev/loop0) or number."""
    if isinstance(device, int):
        return f"/sys/dev/block/{os.major(device)}:{os.minor(device)}/stat"
    return f"/sys/block/{os.path.basename(device)}/stat"


def device_reads(device):
    """Reads done, kilobytes read and milliseconds spent reading (summed over
    the reads in flight) of a block device so far."""
    with open(stat_file(device)) as f:
        fields = [int(field) for field in f.read().split()]
    return fields[0], fields[2] // 2, fields[3]


def timed_run(device, command):
    """Wall, system and user time of one run, with what it read from the
    device: reads, kilobytes, reads in flight on average."""
    with open(os.devnull, "wb") as sink:
        before = device_reads(device)
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=sink)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        reads, kilobytes, busy = (b - a for a, b in zip(before, device_reads(device)))
    if process.returncode != 0:
        sys.exit(f"{command[0]} failed with status {process.returncode}")
    return {"wall": wall, "system": usage.ru_stime, "user": usage.ru_utime,
            "reads": reads, "kilobytes": kilobytes, "in flight": busy / 1000 / wall}


def loop_run(device, command):
    """A run on the image, mounted afresh: none of its directories or inodes is cached."""
    with tempfile.TemporaryDirectory() as point, mounted(device, point, "-o", "ro"):
        return timed_run(device, command + [os.path.join(point, "tree")])


def drop_run(tree, command):
    """A run after the page cache, dentries and inodes were dropped."""
    with open(DROP_CACHES, "w") as f:
        f.write("3\n")
    return timed_run(os.stat(tree).st_dev, command + [tree])


TRACING = "/sys/kernel/tracing"
ISSUE_EVENT = os.path.join(TRACING, "events", "block", "block_rq_issue")
# Reads the device alone keeps in flight: far more than any tool does.
REPLAY_DEPTH = 256
RATE_DEPTHS = (1, 8, 64, 128)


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
        issued = loop_run(device, command)["reads"]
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


def read_rates(target, size=None):
    """Random 4 KiB direct reads a second at each of RATE_DEPTHS in flight,
    from a file (laid out first, of size) or a device."""
    rates = {}
    for depth in RATE_DEPTHS:
        options = [f"--size={size}"] if size else ["--readonly"]
        report = sh("fio", "--name=rate", f"--filename={target}", *options, "--rw=randread",
                    "--bs=4k", "--direct=1", "--ioengine=libaio", f"--iodepth={depth}",
                    "--runtime=2", "--time_based", "--output-format=json")
        rates[depth] = json.loads(report)["jobs"][0]["read"]["iops"]
    print("  fio random 4 KiB reads a second: " +
          ", ".join(f"{rates[depth]:.0f} at {depth}" for depth in RATE_DEPTHS))
    return max(rates.values())


@contextlib.contextmanager
def tracing():
    """The trace files, with tracefs mounted for the while when it is not;
    None, with the reason, where the replay cannot run."""
    if subprocess.run(["which", "fio"], capture_output=True).returncode != 0:
        yield "fio is missing"
        return
    mounted_here = False
    if not os.path.exists(ISSUE_EVENT) and os.path.isdir(TRACING):
        mounted_here = subprocess.run(["mount", "-t", "tracefs", "nodev", TRACING],
                                      capture_output=True).returncode == 0
    try:
        if not os.access(os.path.join(ISSUE_EVENT, "enable"), os.W_OK):
            yield f"{ISSUE_EVENT} cannot be written"
        else:
            yield None
    finally:
        if mounted_here:
            sh("umount", TRACING)


def load():
    return "load " + " ".join(f"{figure:.1f}" for figure in os.getloadavg())


def tools_of(scan, against):
    tools = {
        "rootline-scan": [scan, "--bytes", "--cluster", "4096"],
        "gdu -n -p -x": ["gdu", "-n", "-p", "-x"],
        "rootline-scan --threads 1": [scan, "--bytes", "--cluster", "4096", "--threads", "1"],
        "du -sx": ["du", "-sx"],
    }
    if against:
        tools["the other rootline-scan"] = [against, "--bytes", "--cluster", "4096"]
    return tools


def report(runs, best_rate, alone):
    """Medians of every tool's figures, the floor, and the goals' ratios."""
    median = {name: {key: statistics.median(run[key] for run in tool_runs)
                     for key in tool_runs[0]} for name, tool_runs in runs.items()}
    print(f"{'tool':<28}{'wall':>9}{'system':>9}{'user':>8}{'reads':>9}{'MiB':>7}"
          f"{'in flight':>10}{'reads/s':>9}{'floor':>9}")
    for name, figures in median.items():
        print(f"{name:<28}{figures['wall']:>7.3f} s{figures['system']:>7.2f} s"
              f"{figures['user']:>6.2f} s{figures['reads']:>9.0f}"
              f"{figures['kilobytes'] / 1024:>7.0f}{figures['in flight']:>10.1f}"
              f"{figures['reads'] / figures['wall']:>9.0f}"
              f"{figures['reads'] / best_rate:>7.3f} s")
    ours, gdu = median["rootline-scan"], median["gdu -n -p -x"]
    print(f"  rootline-scan / gdu cold wall       {ours['wall'] / gdu['wall']:.2f}  (goal at most 0.50)")
    print(f"  rootline-scan / its floor           "
          f"{ours['wall'] / (ours['reads'] / best_rate):.2f}  (goal at most 1.50)")
    print(f"  rootline-scan / gdu system time     {ours['system'] / gdu['system']:.2f}  (goal at most 1.00)")
    print(f"  --threads 1 / du cold wall          "
          f"{median['rootline-scan --threads 1']['wall'] / median['du -sx']['wall']:.2f}")
    if "the other rootline-scan" in median:
        other = median["the other rootline-scan"]
        print(f"  rootline-scan / the other           {ours['wall'] / other['wall']:.2f} wall, "
              f"{ours['system'] / other['system']:.2f} system time")
    if alone is None:
        return
    trace, times = alone
    device_time = statistics.median(times)
    print(f"  the device alone: {len(trace)} reads, {REPLAY_DEPTH} in flight, {device_time:.3f} s")
    print(f"  device alone / gdu                  "
          f"{device_time / gdu['wall']:.2f}  (no tool reading these blocks does better)")
    print(f"  rootline-scan / device alone        {ours['wall'] / device_time:.2f}")


def measure_dropped(tree, tools, rounds, rate_file):
    best_rate = read_rates(rate_file, "1G")
    print(f"  {load()} before the rounds")
    runs = {name: [] for name in tools}
    for _ in range(rounds):
        for name, command in tools.items():
            runs[name].append(drop_run(tree, command))
    print(f"  {load()} after the rounds")
    report(runs, best_rate, None)


def measure_loop(image, tools, rounds):
    runs = {name: [] for name in tools}
    times = []
    with attached(image) as device, tracing() as replay_missing:
        best_rate = read_rates(device)
        trace = None if replay_missing else traced_reads(device, tools["rootline-scan"])
        print(f"  {load()} before the rounds")
        for _ in range(rounds):
            for name, command in tools.items():
                runs[name].append(loop_run(device, command))
            if trace:
                times.append(device_alone(device, trace))
        print(f"  {load()} after the rounds")
    report(runs, best_rate, (trace, times) if trace else None)
    if replay_missing:
        print(f"  the device alone: skipped, {replay_missing}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.path.join(here, "..", "build")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scan", default=os.path.join(build, "rootline-scan"))
    parser.add_argument("--tree", default=os.path.join(build, "bench-tree"),
                        help="the synthetic tree, in the drop caches form")
    parser.add_argument("--images", default=os.path.join(build, "bench-cold"))
    parser.add_argument("--real", default="/usr", help="a real tree (its shape on an image)")
    parser.add_argument("--directories", type=int, default=100000)
    parser.add_argument("--files", type=int, default=1000000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--against", help="another build of rootline-scan, run in the same rounds")
    parser.add_argument("--form", choices=("drop", "loop"),
                        help="drop caches or loop device; the first the machine allows by default")
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("skipped: a cold read needs root (drop caches, or loop devices and mounts)")
        return
    form = args.form or ("drop" if os.access(DROP_CACHES, os.W_OK) else "loop")
    needed = ("gdu", "fio") + (("losetup", "mkfs.ext4") if form == "loop" else ())
    for tool in needed:
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            sys.exit(f"{tool} is missing")
    os.makedirs(args.images, exist_ok=True)
    tools = tools_of(args.scan, args.against)
    shape = f"{args.directories} directories, {args.files} files, seed {args.seed}"
    if form == "drop":
        generate(args.tree, args.directories, args.files, args.seed)
        print(f"cold by dropping the caches before each run; {os.cpu_count()} cores")
        print(f"synthetic tree: {shape}, at {args.tree}")
        measure_dropped(args.tree, tools, args.runs, os.path.join(args.images, "rate.dat"))
        print()
        print(f"{args.real} itself")
        measure_dropped(args.real, tools, args.runs, os.path.join(args.images, "rate.dat"))
        return
    synthetic = os.path.join(args.images, f"synthetic-{args.directories}-{args.files}-{args.seed}.img")
    make_image(synthetic,
               lambda tree: generate(tree, args.directories, args.files, args.seed),
               args.directories + args.files + 10000, 8192)
    real = os.path.join(args.images, "real-" + args.real.strip("/").replace("/", "-") + ".img")
    make_image(real, lambda tree: (os.mkdir(tree), copy_shape(args.real, tree)), 1 << 20, 4096)
    print(f"cold by a loop device (drop_caches is not writable here), mounted afresh "
          f"before each run; {os.cpu_count()} cores")
    print(f"synthetic tree: {shape}")
    measure_loop(synthetic, tools, args.runs)
    print()
    print(f"shape of {args.real}")
    measure_loop(real, tools, args.runs)


if __name__ == "__main__":
    main()
