#!/usr/bin/env python3
"""rootline-scan --largest against an independent list made with find -printf.

The tree holds files named with every byte, a sparse file, hard links, a
symbolic link, folders with escaped names, deep folders and, when the scan can
run as nobody, a folder it cannot read. find lists every entry that is no
directory with its size, blocks and inode; the expected list takes each inode
once, ranks by file size, then by allocated size.
"""

import os
import re
import subprocess
import sys
import tempfile

SCAN = os.path.join(os.environ["ROOTLINE_BINARY_DIR"], "rootline-scan")
CLUSTER = 4096
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def as_nobody():
    if os.getuid() != 0:
        return []
    command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    probe = subprocess.run(command + ["test", "-x", SCAN], capture_output=True)
    return command if probe.returncode == 0 else None


def write(path, size):
    with open(path, "wb") as f:
        f.write(b"x" * size)


def make_tree(top):
    os.makedirs(top)
    names = os.path.join(top, b"names")
    os.mkdir(names)
    # Every byte a name may hold, at the start and inside; distinct sizes.
    for byte in range(1, 256):
        if byte == ord("/"):
            continue
        write(os.path.join(names, b"f" + bytes([byte])), 3000 + byte)
        if byte != ord("."):
            write(os.path.join(names, bytes([byte]) + b"g"), 6000 + byte)
    odd = os.path.join(top, b"  lead\\ing\r\nnew\x7fline")
    os.makedirs(os.path.join(odd, b"deep", b"er"))
    write(os.path.join(odd, b"deep", b"er", b" spaced"), 90001)
    # Sparse: a long length with one written block; it ranks by its length
    # and occupies its block.
    with open(os.path.join(top, b"sparse"), "wb") as f:
        f.seek(50_000_000)
        f.write(b"end")
    # Three links of one file, one of them in another folder.
    os.mkdir(os.path.join(top, b"links"))
    write(os.path.join(top, b"links", b"a"), 70000)
    os.link(os.path.join(top, b"links", b"a"), os.path.join(top, b"links", b"b"))
    os.link(os.path.join(top, b"links", b"a"), os.path.join(names, b"zz-link"))
    os.symlink(b"sparse", os.path.join(top, b"symlink"))
    # Ties in both sizes.
    for name in (b"tie1", b"tie2"):
        write(os.path.join(top, name), 12345)
    locked = os.path.join(top, b"locked")
    os.mkdir(locked)
    write(os.path.join(locked, b"hidden"), 80000)
    os.chmod(locked, 0)


def allocated(size, blocks):
    occupied = min(size, blocks * 512) if blocks < size // 512 + 1 else size
    return -(-occupied // CLUSTER) * CLUSTER


def expected_files(top, user):
    listing = subprocess.run(
        user + ["find", top, "-mindepth", "1", "!", "-type", "d",
                "-printf", "%s %b %i %n %p\\0"],
        capture_output=True).stdout
    files = {}
    for record in listing.split(b"\0")[:-1]:
        size, blocks, inode, links, path = record.split(b" ", 4)
        size, blocks = int(size), int(blocks)
        identity = int(inode) if int(links) > 1 else path
        files.setdefault(identity, []).append((size, allocated(size, blocks), path))
    return files


def unescaped(text):
    return re.sub(rb"\\x([0-9a-f]{2})", lambda m: bytes([int(m.group(1), 16)]), text)


def scanned_files(top, user, count):
    result = subprocess.run(user + [SCAN, "--largest", str(count), "--cluster", str(CLUSTER),
                                    top], capture_output=True)
    lines = result.stdout.split(b"\r\n")
    if lines[-1] != b"":
        fail(f"--largest {count}: the output does not end with CR LF")
    rows = []
    for line in lines[:-1]:
        size, alloc, path = line.split(b"\t")
        if re.search(rb"[\x00-\x1f\x7f]|\\(?!x[0-9a-f]{2})|^ ", path):
            fail(f"--largest {count}: a byte stands bare in {path!r}")
        rows.append((int(size), int(alloc), unescaped(path)))
    return result, rows


def check(top, user, files, count):
    result, rows = scanned_files(top, user, count)
    identity_of = {path: identity for identity, links in files.items() for _, _, path in links}
    got = []
    for size, alloc, path in rows:
        identity = identity_of.get(path)
        if identity is None:
            fail(f"--largest {count} lists {path!r}, which find does not")
            continue
        # Of several links, the first in the walk is listed; which one is not find's to say.
        got.append((size, alloc, identity))
    ranks = [(-size, -alloc) for size, alloc, _ in got]
    if ranks != sorted(ranks):
        fail(f"--largest {count}: not largest first: {rows}")
    expected = sorted(((size, alloc, identity) for identity, links in files.items()
                       for size, alloc, _ in links[:1]),
                      key=lambda f: (-f[0], -f[1]))[:count]
    key = lambda f: (-f[0], -f[1], str(f[2]))
    if sorted(got, key=key) != sorted(expected, key=key):
        fail(f"--largest {count}: {sorted(got, key=key)[:8]}... is not {sorted(expected, key=key)[:8]}...")
    return result


def main():
    user = as_nobody()
    with tempfile.TemporaryDirectory() as work:
        os.chmod(work, 0o755)
        top = os.path.join(os.fsencode(work), b"top")
        make_tree(top)
        files = expected_files(top, user or [])
        everything = sum(1 for _ in files)
        # All of them, and cuts where no two files tie.
        for count in (everything + 5, 3, 9, 1):
            result = check(top, user or [], files, count)
            unreadable = user is not None
            if result.returncode != (1 if unreadable else 0):
                fail(f"--largest {count} exits {result.returncode}")
            if unreadable and result.stderr != (b"rootline-scan: cannot read directory '" + top +
                                                b"/locked': Permission denied\n"):
                fail(f"--largest {count}: standard error says {result.stderr!r}")
        # Equal in both sizes, files keep the walk's order: name order here.
        _, rows = scanned_files(top, user or [], everything)
        paths = [path for _, _, path in rows]
        if paths.index(top + b"/tie1") > paths.index(top + b"/tie2"):
            fail("tie2 is listed before tie1")
        if user is None:
            print("the unreadable folder is not tried: the scan cannot run as nobody")
        # The path as given, trailing slashes left out, starts every line.
        _, rows = scanned_files(top + b"/", user or [], 1)
        if [path for _, _, path in rows] != [top + b"/sparse"]:
            fail(f"the largest below {top}/ is {rows}")
        missing = top + b"/missing"
        for arguments in (["--largest", "0", top], ["--largest", top], ["--largest=x", top],
                          ["--largest", "2", missing]):
            got = subprocess.run([SCAN] + arguments, capture_output=True)
            if got.returncode != 2 or got.stdout:
                fail(f"{arguments} exits {got.returncode} and writes {got.stdout!r}")
        os.chmod(os.path.join(top, b"locked"), 0o755)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
