#!/usr/bin/python3
"""rootline-scan signalled early leaves no probe file in the drive's root.

In a private mount namespace (root only) a small tmpfs becomes a drive whose
root rootline-scan may write. The scan is started many times and sent SIGINT,
SIGTERM or SIGHUP at times spread over its first milliseconds, where the
allocation unit is measured; afterwards the root holds nothing but the tree.
"""

import os
import random
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
HERE = os.path.abspath(__file__)
SCAN = os.path.join(os.environ.get("ROOTLINE_BINARY_DIR", ""), "rootline-scan")
RUNS = 400
SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]


def run_time(tree):
    """How long an unsignalled scan of `tree` takes, in seconds (the median)."""
    times = []
    for _ in range(9):
        start = time.monotonic()
        subprocess.run([SCAN, tree], stdout=subprocess.DEVNULL, check=True)
        times.append(time.monotonic() - start)
    return sorted(times)[len(times) // 2]


def run(drive):
    tree = os.path.join(drive, "tree")
    os.makedirs(os.path.join(tree, "sub"))
    with open(os.path.join(tree, "sub", "file"), "wb") as file:
        file.write(b"x" * 5000)
    longest = run_time(tree)
    rng = random.Random(15)
    ended_by_signal = 0
    for n in range(RUNS):
        sent = SIGNALS[n % len(SIGNALS)]
        scan = subprocess.Popen([SCAN, tree], stdout=subprocess.DEVNULL)
        time.sleep(rng.uniform(0, longest))
        scan.send_signal(sent)
        status = scan.wait()
        if status == -sent:
            ended_by_signal += 1
        elif status != 0:
            print(f"FAIL: run {n}: exit status {status} after {signal.Signals(sent).name}")
            return 1
    left = sorted(name for name in os.listdir(drive) if name != "tree")
    print(f"{RUNS} runs, {ended_by_signal} ended by their signal, left in the root: {left}")
    if ended_by_signal < RUNS // 4:
        print("FAIL: too few runs were signalled while they ran to prove anything")
        return 1
    if left:
        print("FAIL: probe files left behind")
        return 1
    return 0


def main():
    if "--inside" in sys.argv:
        drive = sys.argv[sys.argv.index("--inside") + 1]
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", drive], check=True)
        sys.exit(run(drive))
    if os.geteuid() != 0:
        print("skipped: needs root for a mount namespace")
        sys.exit(SKIP)
    if subprocess.run(["unshare", "-m", "--propagation", "private", "true"],
                      capture_output=True).returncode != 0:
        print("skipped: mount namespaces are not allowed here")
        sys.exit(SKIP)
    # The mount point is made and removed out here: the tmpfs on it ends with
    # the namespace, and the folder is left empty.
    drive = tempfile.mkdtemp(prefix="rootline-probe-")
    try:
        result = subprocess.run(["unshare", "-m", "--propagation", "private",
                                 sys.executable, HERE, "--inside", drive])
    finally:
        os.rmdir(drive)
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()
