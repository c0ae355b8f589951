#!/usr/bin/env python3
"""rootline-scan as an ordinary user on folders it may not read or enter: the
read completes and gives what an independent count made as the same user
gives, names each folder it could not read on standard error and exits with 1.
Run as root, both drop to the user "nobody"."""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import HostileTree  # noqa: E402

SCAN = os.path.join(os.environ["ROOTLINE_BINARY_DIR"], "rootline-scan")
CLUSTER = 4096
NOBODY = 65534


def write_file(path, size):
    with open(path, "wb") as file:
        file.truncate(size)


def make_tree(top):
    """Folders closed in each way, each with something inside that would count."""
    modes = {
        b"closed": 0o000,      # neither listed nor entered
        b"unlisted": 0o311,    # entered, not listed
        b"unsearchable": 0o644,  # listed, but no entry's status can be read
        b"open": 0o755,
    }
    for name, mode in modes.items():
        folder = os.path.join(top, name)
        os.makedirs(os.path.join(folder, b"inner"))
        write_file(os.path.join(folder, b"file"), 1000)
        write_file(os.path.join(folder, b"inner", b"deeper"), 3000)
        os.chmod(os.path.join(folder, b"inner"), 0o755)
    # Readable folders below one that cannot be entered are out of reach.
    os.makedirs(os.path.join(top, b"open", b"shut", b"readable"))
    write_file(os.path.join(top, b"open", b"shut", b"readable", b"file"), 5000)
    os.chmod(os.path.join(top, b"open", b"shut"), 0o000)
    for name, mode in modes.items():
        os.chmod(os.path.join(top, name), mode)


def as_user(command):
    if os.getuid() != 0:
        return command
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] + command


def main():
    if os.getuid() == 0 and shutil.which("setpriv") is None:
        print("skipped: root needs setpriv to become an ordinary user")
        return 77
    work = tempfile.mkdtemp(prefix="rootline-closed-")
    try:
        os.chmod(work, 0o755)
        # Copies that the ordinary user can reach wherever the build tree lies.
        scan = os.path.join(work, "rootline-scan")
        count = os.path.join(work, "HostileTree.py")
        shutil.copy(SCAN, scan)
        shutil.copy(os.path.join(HERE, "HostileTree.py"), count)
        os.chmod(count, 0o644)
        top = os.path.join(os.fsencode(work), b"top")
        os.mkdir(top)
        make_tree(top)

        got = subprocess.run(as_user([scan, "--bytes", "--cluster", str(CLUSTER), top]),
                             capture_output=True, timeout=300)
        want = subprocess.run(as_user([sys.executable, count, top, str(CLUSTER)]),
                              capture_output=True, timeout=300)
        if want.returncode != 0:
            print(want.stderr.decode(errors="replace"))
            print("FAIL: the independent count failed")
            return 1
        failures = []
        # Each closed folder is named once on standard error, and the read
        # ends with 1 after the whole tree.
        if got.returncode != 1:
            failures.append(f"rootline-scan exits {got.returncode}, not 1: {got.stderr!r}")
        named = sorted(got.stderr.splitlines())
        want_named = sorted(b"rootline-scan: cannot read directory '" + os.path.join(top, name) +
                            b"': Permission denied"
                            for name in (b"closed", b"unlisted", b"unsearchable",
                                         os.path.join(b"open", b"shut")))
        if named != want_named:
            failures.append(f"standard error:\n  got      {named}\n  expected {want_named}")
        have = HostileTree.read_scan_output(got.stdout)
        expected = HostileTree.read_scan_output(want.stdout)
        if have != expected:
            failures.append(f"lines differ:\n  got      {have}\n  expected {expected}")
        # The count itself must have met the closed folders, or this tests nothing.
        sizes = {name: size for level, name, size, allocated in expected if level == 2}
        if sizes.get(b"closed") != 0 or sizes.get(b"open") != 4000:
            failures.append(f"the closed folders were read after all: {sizes}")
        for failure in failures:
            print("FAIL:", failure)
        print(f"{len(expected)} folders compared as user {os.getuid() or NOBODY}")
        return 1 if failures else 0
    finally:
        subprocess.run(["chmod", "-R", "u+rwx", work], check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
