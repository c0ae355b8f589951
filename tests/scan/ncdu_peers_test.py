#!/usr/bin/env python3
"""ncdu's export format both ways against the real ncdu and gdu, on one tree
with hard links, sparse files, every name byte, a folder that cannot be read
and a mount point, all read as the user "nobody" in a private mount
namespace (root only):

- the exports of ncdu -o and gdu -o, opened by rootline-scan, give every
  folder the sizes of rootline-scan's own read of the tree;
- rootline-scan --ncdu's export, read back by ncdu (its re-export) and by gdu
  (its non-interactive sizes), gives the same sizes; so do its gzip and zstd
  forms;
- the tree read in parts (one per top-level folder, by either tool) and
  joined by rootline-scan --merge is the same tree to ncdu.

What the two tools really do otherwise, and is allowed here:
- gdu writes U+FFFD in place of each byte of a name that is not UTF-8, and
  leaves read_error out of its export;
- gdu marks a hard link only at its later names, and when it imports an
  export it counts 4096 bytes for every directory and a hard link's length
  once, where Rootline counts every name's length.
The hard links sit in one folder, so that which name of a link comes first
(the tools walk in directory order, Rootline in name order) does not matter.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SCAN = os.path.join(os.environ["ROOTLINE_BINARY_DIR"], "rootline-scan")
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
DIRECTORY_BYTES = 4096
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def run(command, status=(0,), **kwargs):
    result = subprocess.run(command, capture_output=True, **kwargs)
    check(result.returncode in status,
          f"{command[len(AS_NOBODY):] if command[:1] == AS_NOBODY[:1] else command} "
          f"exit status {result.returncode}: {result.stderr.decode(errors='replace')}")
    return result


def make_tree(top, mounted):
    os.makedirs(os.path.join(top, b"links"))
    with open(os.path.join(top, b"links", b"one"), "wb") as file:
        file.write(b"l" * 5000)
    for name in (b"two", b"three"):
        os.link(os.path.join(top, b"links", b"one"), os.path.join(top, b"links", name))
    sparse = os.path.join(top, b"sparse")
    os.makedirs(sparse)
    with open(os.path.join(sparse, b"hole"), "wb") as file:
        file.truncate(1 << 20)
    with open(os.path.join(sparse, b"tail"), "wb") as file:
        file.seek(1 << 20)
        file.write(b"t" * 4096)
    # Every byte but '/' in a file's name, and folders named with the bytes a
    # reader may trip on: control characters, quotes, backslashes, DEL,
    # UTF-8 and bytes that are not.
    names = os.path.join(top, b"names")
    os.makedirs(names)
    for byte in range(1, 256):
        if byte != ord("/"):
            with open(os.path.join(names, b"f" + bytes([byte])), "wb") as file:
                file.write(b"x" * byte)
    for folder in (b"d\x01\x1f\n\t", b'd"\\', b"d\x7f", b"d\xc3\xa9", b"d\xff\xfe", b" d<&>"):
        os.makedirs(os.path.join(names, folder, b"inner"))
        with open(os.path.join(names, folder, b"inner", b"file"), "wb") as file:
            file.write(b"y" * 100)
    locked = os.path.join(top, b"locked")
    os.makedirs(os.path.join(locked, b"inside"))
    with open(os.path.join(locked, b"hidden"), "wb") as file:
        file.write(b"h" * 3000)
    os.symlink(b"links/one", os.path.join(top, b"link"))
    os.mkfifo(os.path.join(top, b"fifo"))
    os.makedirs(mounted)
    for root, folders, files in os.walk(top):
        for name in folders:
            os.chmod(os.path.join(root, name), 0o755)
        for name in files:
            if not os.path.islink(os.path.join(root, name)):
                os.chmod(os.path.join(root, name), 0o644)
    os.chmod(locked, 0o700)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", mounted], check=True)
    with open(os.path.join(mounted, b"beyond"), "wb") as file:
        file.write(b"b" * 10000)


def folders(lines):
    """rootline-scan --bytes lines as {path of names: (file size, allocated size)}."""
    result = {}
    path = []
    for line in lines.split(b"\r\n"):
        if not line:
            continue
        depth = len(line) - len(line.lstrip(b"\t"))
        name, file_size, allocated = line[depth:].split(b"\t")
        path = path[:depth] + [name]
        result[b"/".join(path[1:])] = (int(file_size), int(allocated))
    return result


def as_gdu_names(tree):
    """The same folders as gdu names them: U+FFFD for each byte that is not UTF-8."""
    def mapped(name):
        text = name.decode("utf-8", errors="surrogateescape")
        return re.sub("[\udc80-\udcff]", "\ufffd", text).encode("utf-8")
    return {mapped(path): sizes for path, sizes in tree.items()}


def opened(export, marked_unreadable):
    """rootline-scan's lines of an export, and whether it names the locked folder."""
    result = run([SCAN, "--bytes", export], status=(1,) if marked_unreadable else (0,))
    check((b"locked' unreadable" in result.stderr) == marked_unreadable,
          f"{export}: locked named on stderr: {result.stderr!r}")
    return folders(result.stdout)


def gdu_sizes(export, apparent):
    """gdu's non-interactive sizes of the top's subfolders, by name."""
    command = ["gdu", "-n", "-p", "--no-prefix", "-f", export] + (["-a"] if apparent else [])
    sizes = {}
    for line in run(command).stdout.splitlines():
        match = re.match(rb"^[ !@.]*?(\d+) /(.*)$", line)
        if match:
            sizes[match.group(2)] = int(match.group(1))
    return sizes


def compare(what, expected, got):
    check(got == expected, f"{what}: folders differ from the read's:\n"
          + "\n".join(f"  {path!r}: read {expected.get(path)}, got {got.get(path)}"
                      for path in sorted(set(expected) | set(got))
                      if expected.get(path) != got.get(path)))


def main():
    if os.geteuid() != 0 or not shutil.which("ncdu") or not shutil.which("gdu"):
        print("skipped: needs root, ncdu and gdu")
        return 77
    if os.environ.get("ROOTLINE_PEERS_NAMESPACE") != "1":
        if subprocess.run(["unshare", "-m", "--propagation", "private", "true"]).returncode:
            print("skipped: mount namespaces are not allowed here")
            return 77
        os.environ["ROOTLINE_PEERS_NAMESPACE"] = "1"
        return subprocess.run(["unshare", "-m", "--propagation", "private",
                               sys.executable, os.path.abspath(__file__)]).returncode

    with tempfile.TemporaryDirectory() as work:
        os.chmod(work, 0o755)
        drive = os.path.join(work, "drive").encode()
        os.makedirs(drive)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=32m,mode=755", "tmpfs", drive],
                       check=True)
        try:
            compare_with_peers(work, drive)
        finally:
            subprocess.run(["umount", "-R", drive])
    return 1 if failures else 0


def compare_with_peers(work, drive):
    top = os.path.join(drive, b"top")
    make_tree(top, os.path.join(top, b"mnt"))
    exports = os.path.join(work, "exports")
    os.makedirs(exports)
    os.chmod(exports, 0o777)

    read = folders(run(AS_NOBODY + [SCAN, "--bytes", "--cluster", "4096", top],
                       status=(1,)).stdout)
    check(b"locked" in read and b"mnt" not in read, f"the read's folders: {sorted(read)}")

    # Their exports, opened by us.
    ncdu_export = os.path.join(exports, "ncdu.json")
    run(AS_NOBODY + ["ncdu", "--ignore-config", "-x", "-o", ncdu_export, top])
    compare("ncdu -o", read, opened(ncdu_export, True))
    gdu_export = os.path.join(exports, "gdu.json")
    run(AS_NOBODY + ["gdu", "-x", "-o", gdu_export, top])
    compare("gdu -o", as_gdu_names(read), opened(gdu_export, False))

    # Ours, read by them, and in its compressed forms by us.
    ours = os.path.join(exports, "ours.json")
    with open(ours, "wb") as file:
        result = subprocess.run(AS_NOBODY + [SCAN, "--ncdu", top], stdout=file,
                                stderr=subprocess.PIPE)
    check(result.returncode == 1 and b"cannot read directory" in result.stderr,
          f"--ncdu exit status {result.returncode}: {result.stderr!r}")
    compare("--ncdu", read, opened(ours, True))
    reexport = os.path.join(exports, "reexport.json")
    run(["ncdu", "--ignore-config", "-f", ours, "-o", reexport])
    compare("ncdu's re-export of --ncdu's", read, opened(reexport, True))
    for packer, suffix in (("gzip", ".gz"), ("zstd", ".zst")):
        run([packer, "-k", "-q", ours])
        compare(f"--ncdu through {packer}", read, opened(ours + suffix, True))

    # The tree read in parts, one per top-level folder it can read, by both
    # tools, and joined by --merge: ncdu reads the whole, and every folder
    # below the top is the read's (the top's own files are in no part).
    parts = []
    part_names = sorted(path for path in read if path and b"/" not in path and path != b"locked")
    for i, name in enumerate(part_names):
        part = os.path.join(exports, f"part{i}.json")
        if i % 2:
            run(AS_NOBODY + ["ncdu", "--ignore-config", "-x", "-o", part, os.path.join(top, name)])
        else:
            with open(part, "wb") as file:
                subprocess.run(AS_NOBODY + [SCAN, "--ncdu", os.path.join(top, name)], stdout=file,
                               stderr=subprocess.DEVNULL)
        parts.append(part)
    whole = os.path.join(exports, "whole.json")
    with open(whole, "wb") as file:
        file.write(run([SCAN, "--merge"] + parts).stdout)
    rewhole = os.path.join(exports, "rewhole.json")
    run(["ncdu", "--ignore-config", "-f", whole, "-o", rewhole])
    below_top = {path: sizes for path, sizes in read.items()
                 if path and not (path + b"/").startswith(b"locked/")}
    merged = opened(rewhole, False)
    check(merged.pop(b"", None) is not None, "the merged export has no top")
    compare("--merge of the parts, through ncdu", below_top, merged)
    result = run([SCAN, "--merge", parts[0], whole], status=(1,))
    check(b"overlap" in result.stderr and parts[0].encode() in result.stderr,
          f"overlapping parts: {result.stderr!r}")

    # gdu's own sums of the top's subfolders: ours, with a directory's
    # 4096 bytes each and a hard link's length once.
    link_names_after_the_first = 2 * 5000
    for apparent in (False, True):
        got = gdu_sizes(ours, apparent)
        expected = {}
        for path, (file_size, allocated) in read.items():
            if path and b"/" not in path:
                below = sum(1 for other in read if other == path or
                            other.startswith(path + b"/"))
                size = file_size if apparent else allocated
                if apparent and path == b"links":
                    size -= link_names_after_the_first
                expected[path] = size + DIRECTORY_BYTES * below
        # The mount point left out is an excluded, empty directory to gdu.
        expected[b"mnt"] = DIRECTORY_BYTES
        check(got == expected,
              f"gdu -n{' -a' if apparent else ''} of --ncdu's export: {got} != {expected}")


if __name__ == "__main__":
    sys.exit(main())
