#!/usr/bin/env python3
"""rootline-scan reads a tree made to break it and writes what an independent
count of the same tree gives, case by case; parts of the tree that change
while it is read stay within what they held before and after."""

import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import HostileTree  # noqa: E402

sys.setrecursionlimit(10000)
SCAN = os.path.join(os.environ["ROOTLINE_BINARY_DIR"], "rootline-scan")
CLUSTER = 4096
TERABYTE = 1 << 40
EXABYTE = 1 << 60


def write_file(path, size, dir_fd=None, sparse=False):
    """A file of `size` bytes written out, or with no blocks at all when sparse."""
    fd = os.open(path, os.O_CREAT | os.O_WRONLY | os.O_EXCL, 0o644, dir_fd=dir_fd)
    try:
        if sparse:
            os.ftruncate(fd, size)
        elif size:
            os.write(fd, b"x" * size)
    finally:
        os.close(fd)


def every_byte(top):
    """A folder per byte from 1 to 255 (the slash cannot be in a name), a name
    of that byte alone where it can stand alone, and one name of them all."""
    os.mkdir(top)
    for byte in range(1, 256):
        if byte == ord("/"):
            continue
        name = os.path.join(top, b"n" + bytes([byte]))
        os.mkdir(name)
        write_file(os.path.join(name, b"f"), byte)
        if byte != ord("."):
            alone = os.path.join(top, bytes([byte]))
            os.mkdir(alone)
            write_file(os.path.join(alone, bytes([byte])), 1000 + byte)
    every = bytes(b for b in range(1, 256) if b != ord("/"))
    os.mkdir(os.path.join(top, every))
    write_file(os.path.join(top, every, every), 77)


def long_names(top):
    """Names of 255 bytes, plain and as UTF-8 characters of two bytes."""
    os.mkdir(top)
    plain = b"x" * 255
    wide = "\u00e9".encode() * 127 + b"y"
    for name in (plain, wide):
        os.mkdir(os.path.join(top, name))
        write_file(os.path.join(top, name, name), len(name))


def long_path(top):
    """A path of more than 4096 bytes, made relative to open folders."""
    os.mkdir(top)
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for level in range(24):
        name = b"%03d" % level + b"p" * 200
        os.mkdir(name, dir_fd=fd)
        write_file(b"file", level + 1, dir_fd=fd)
        child = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = child
    write_file(b"bottom", 123456, dir_fd=fd)
    os.close(fd)


def many_files(top):
    """200 000 files in one folder, a few of them not empty, some of those sparse."""
    os.mkdir(top)
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for number in range(200000):
        write_file(b"f%06d" % number, number if number % 997 == 0 else 0, dir_fd=fd,
                   sparse=number % 1994 == 0)
    os.close(fd)


def many_folders(top):
    """20 000 subfolders in one folder, every hundredth holding a file."""
    os.mkdir(top)
    for number in range(20000):
        folder = os.path.join(top, b"d%05d" % number)
        os.mkdir(folder)
        if number % 100 == 0:
            write_file(os.path.join(folder, b"f"), number + 1)


def links(top, outside):
    """Symbolic link loops and links out of the tree: none is followed."""
    os.makedirs(os.path.join(top, b"inner"))
    write_file(os.path.join(top, b"inner", b"file"), 5000)
    os.symlink(b"b", os.path.join(top, b"a"))
    os.symlink(b"a", os.path.join(top, b"b"))
    os.symlink(b"self", os.path.join(top, b"self"))
    os.symlink(b"..", os.path.join(top, b"inner", b"up"))
    os.symlink(b"../links", os.path.join(top, b"inner", b"around"))
    os.symlink(b"/", os.path.join(top, b"root"))
    os.symlink(outside, os.path.join(top, b"outside"))
    os.symlink(b"nowhere/at/all", os.path.join(top, b"dangling"))


def specials(top):
    """A FIFO and a socket: opening either would block or fail the read."""
    os.mkdir(top)
    os.mkfifo(os.path.join(top, b"fifo"))
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    here = os.getcwd()
    os.chdir(top)
    try:
        listener.bind("socket")
    finally:
        os.chdir(here)
        listener.close()
    write_file(os.path.join(top, b"plain"), 10)


def sparse(top):
    """Files of a terabyte that occupy nothing: sums far beyond 32 bits, and
    allocated sizes of 0."""
    os.makedirs(os.path.join(top, b"more"))
    write_file(os.path.join(top, b"one"), TERABYTE, sparse=True)
    write_file(os.path.join(top, b"two"), TERABYTE + 1, sparse=True)
    write_file(os.path.join(top, b"more", b"three"), 3 * TERABYTE, sparse=True)


def huge(top):
    """Three files of 4 Eb: the sums stop at the largest 64-bit value."""
    os.makedirs(os.path.join(top, b"a"))
    for name in (b"one", b"two", b"a/three"):
        write_file(os.path.join(top, name), 4 * EXABYTE, sparse=True)


def partly_written(top):
    """Files whose blocks hold less than their length, as a compressed file's
    do: a written start or end, and a hole between two written pieces; one of
    them also has a second link."""
    os.makedirs(os.path.join(top, b"inner"))
    for name, pieces, size in [
        (b"start", [0], 1 << 20),
        (b"end", [(1 << 20) - 4096], 1 << 20),
        (b"both-ends", [0, (1 << 30) - 100], 1 << 30),
        (b"inner/linked", [8192], 100000),
    ]:
        fd = os.open(os.path.join(top, name), os.O_CREAT | os.O_WRONLY | os.O_EXCL, 0o644)
        try:
            for offset in pieces:
                os.pwrite(fd, b"x" * 100, offset)
            os.ftruncate(fd, size)
        finally:
            os.close(fd)
    os.link(os.path.join(top, b"inner", b"linked"), os.path.join(top, b"linked-again"))


def hard_links(top):
    """One file under three names and one under two: the bytes count at every
    name, the space once."""
    for folder in (b"a", b"b", b"b/c"):
        os.makedirs(os.path.join(top, folder), exist_ok=True)
    write_file(os.path.join(top, b"b", b"first"), 10000)
    os.link(os.path.join(top, b"b", b"first"), os.path.join(top, b"a", b"second"))
    os.link(os.path.join(top, b"b", b"first"), os.path.join(top, b"b", b"c", b"third"))
    write_file(os.path.join(top, b"b", b"c", b"pair"), 7000)
    os.link(os.path.join(top, b"b", b"c", b"pair"), os.path.join(top, b"a", b"pair"))


def deep(top):
    """300 levels: the levels below the deepest node are counted into it."""
    os.mkdir(top)
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for level in range(300):
        write_file(b"f", level + 1, dir_fd=fd)
        os.mkdir(b"d", dir_fd=fd)
        child = os.open(b"d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = child
    os.close(fd)


def changing(top):
    """Subtrees that a thread deletes, and a file that it grows, during the read."""
    for number in range(3000):
        folder = os.path.join(top, b"s%04d" % number)
        os.makedirs(os.path.join(folder, b"x", b"y"))
        write_file(os.path.join(folder, b"x", b"y", b"f"), 100)
    os.makedirs(os.path.join(top, b"growing"))
    write_file(os.path.join(top, b"growing", b"log"), 0)


class Churn(threading.Thread):
    """Deletes the subtrees of `changing` and grows its file until stopped."""

    CHUNK = 512

    def __init__(self, top):
        super().__init__()
        self.top = top
        self.stop = threading.Event()
        self.deleted = 0

    def run(self):
        with open(os.path.join(self.top, b"growing", b"log"), "ab", buffering=0) as log:
            for number in range(3000):
                if self.stop.is_set():
                    break
                shutil.rmtree(os.path.join(self.top, b"s%04d" % number))
                self.deleted += 1
                log.write(b"." * self.CHUNK)
                # Paced, so that the changes go on for the whole read.
                time.sleep(0.0005)


def check_changing(lines, failures):
    if not lines or lines[0][1] != b"0-changing":
        failures.append("0-changing: no line")
        return
    for level, name, size, allocated in lines[1:]:
        if name == b"growing":
            if size % Churn.CHUNK != 0 or size > 3000 * Churn.CHUNK:
                failures.append(f"growing: a size it never had: {size}")
        elif level == 3 and (size not in (0, 100) or allocated not in (0, CLUSTER)):
            failures.append(f"{name}: a size it never had: {size} {allocated}")
    top_size = lines[0][2]
    if top_size > 3000 * 100 + 3000 * Churn.CHUNK:
        failures.append(f"0-changing: more than it ever held: {top_size}")


def make_still_cases(top, outside):
    """Every case that does not change while it is read, each in a folder of top."""
    for name, make in [
        (b"every-byte", every_byte),
        (b"long-names", long_names),
        (b"long-path", long_path),
        (b"many-files", many_files),
        (b"many-folders", many_folders),
        (b"links", lambda path: links(path, outside)),
        (b"specials", specials),
        (b"sparse", sparse),
        (b"huge", huge),
        (b"partly-written", partly_written),
        (b"hard-links", hard_links),
        (b"deep", deep),
    ]:
        make(os.path.join(top, name))


def check_few_descriptors(deep_top, failures):
    """The 300 levels read whole by a process allowed only 48 open files, with
    the walk of one thread and with the default readers."""
    def limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (48, 48))

    want = HostileTree.expected_lines(deep_top, CLUSTER)
    for threads in (["--threads", "1"], []):
        scan = subprocess.run([SCAN, "--bytes", "--cluster", str(CLUSTER)] + threads + [deep_top],
                              capture_output=True, preexec_fn=limit, timeout=300)
        got = HostileTree.read_scan_output(scan.stdout)
        if scan.returncode != 0 or got != want:
            failures.append(f"deep with 48 open files {threads}: exit {scan.returncode}, "
                            f"top line {got[:1]} instead of {want[:1]}")


def scratch_folder():
    """A memory file system when there is one: 200 000 files come and go fast there."""
    shared = "/dev/shm"
    if os.path.isdir(shared) and os.access(shared, os.W_OK | os.X_OK):
        return tempfile.mkdtemp(prefix="rootline-hostile-", dir=shared)
    return tempfile.mkdtemp(prefix="rootline-hostile-")


def main():
    work = scratch_folder()
    try:
        top = os.path.join(os.fsencode(work), b"top")
        outside = os.path.join(os.fsencode(work), b"outside")
        os.mkdir(top)
        os.mkdir(outside)
        write_file(os.path.join(outside, b"big"), 999999)
        make_still_cases(top, outside)
        changing(os.path.join(top, b"0-changing"))
        # Written out before anything is read: ext4 may show a file that is
        # being written back with no blocks for a moment.
        os.sync()

        churn = Churn(os.path.join(top, b"0-changing"))
        scan = subprocess.Popen([SCAN, "--bytes", "--cluster", str(CLUSTER), top],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        churn.start()
        try:
            # A FIFO opened by mistake would block: the timeout turns that into a failure.
            output, errors = scan.communicate(timeout=600)
            deleted_during_read = churn.deleted
        finally:
            scan.kill()
            churn.stop.set()
            churn.join()
        if scan.returncode != 0:
            print(errors.decode(errors="replace"))
            print(f"FAIL: rootline-scan exits {scan.returncode}")
            return 1

        got = HostileTree.cases(HostileTree.read_scan_output(output))
        want = HostileTree.cases(HostileTree.expected_lines(top, CLUSTER))
        failures = []
        check_changing(got.pop(b"0-changing", []), failures)
        want.pop(b"0-changing", None)
        for name in sorted(set(got) | set(want)):
            have, expected = got.get(name, []), want.get(name, [])
            if have == expected:
                continue
            first = next((i for i, (a, b) in enumerate(zip(have, expected)) if a != b),
                         min(len(have), len(expected)))
            failures.append(
                f"{name.decode(errors='replace')}: {len(have)} lines, {len(expected)} expected; "
                f"line {first}: {have[first] if first < len(have) else None} "
                f"instead of {expected[first] if first < len(expected) else None}")
        check_few_descriptors(os.path.join(top, b"deep"), failures)
        # The read must have met the changes, or the case tested nothing.
        if deleted_during_read == 0:
            failures.append("0-changing: nothing was deleted while the read ran")
        print(f"{len(want)} cases compared; {deleted_during_read} subtrees deleted during the read")
        for failure in failures:
            print("FAIL:", failure)
        return 1 if failures else 0
    finally:
        subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--make":
        # --make TOP OUTSIDE: only the cases that stay still, for the window's test.
        os.mkdir(sys.argv[2])
        os.mkdir(sys.argv[3])
        make_still_cases(os.fsencode(sys.argv[2]), os.fsencode(sys.argv[3]))
        sys.exit(0)
    sys.exit(main())
