"""What rootline-scan should write for a tree, counted independently of it.

The count walks the tree through open directory descriptors (so paths longer
than the system's limit work), takes sizes from lstat, never follows a
symbolic link and never opens anything but directories. It follows the
program's rules: a directory's own size is 0; every other entry adds its size,
and the smaller of its size and its blocks rounded up to the allocation unit,
to its directory; every sum stops at the largest 64-bit value; a file with
several hard links adds its allocated size only at its first entry in reading
order; children are read in name order (bytes, with only A to Z folded);
directories below the deepest level get no line and are counted into the
deepest one; a directory that cannot be opened has no entries, and an entry
whose status cannot be read is left out.
"""

import os
import stat

DEEPEST_LEVEL = 256
LARGEST_SIZE = (1 << 63) - 1
_FOLD = bytes.maketrans(b"ABCDEFGHIJKLMNOPQRSTUVWXYZ", b"abcdefghijklmnopqrstuvwxyz")


def name_key(name):
    return (name.translate(_FOLD), name)


def escaped(name):
    """The documented line form of a name: bytes below 32, 127, the backslash and
    the spaces that begin the name as \\xHH."""
    out = bytearray()
    leading = len(name) - len(name.lstrip(b" "))
    for index, byte in enumerate(name):
        if byte < 32 or byte == 127 or byte == ord("\\") or index < leading:
            out += b"\\x%02x" % byte
        else:
            out.append(byte)
    return bytes(out)


def round_up(size, unit):
    return size if size % unit == 0 else size + unit - size % unit


def allocated_size(status, unit):
    """A sparse or compressed file occupies no more than its blocks."""
    return min(round_up(min(status.st_size, status.st_blocks * 512), unit), LARGEST_SIZE)


class Count:
    def __init__(self, cluster):
        self.cluster = cluster
        self.linked_seen = set()

    def lines(self, parent_fd, name, top_name):
        """(level, name, file size, allocated size) per directory, in pre-order."""
        out = []
        self._directory(parent_fd, name, top_name, 1, out)
        return out


    def _entries(self, fd):
        """Files' (size, allocated) and subdirectory names of an open directory."""
        sizes, subdirectories = [], []
        device = os.fstat(fd).st_dev
        try:
            names = os.listdir(fd)
        except OSError:
            return sizes, subdirectories
        for entry in names:
            entry = os.fsencode(entry)
            try:
                status = os.lstat(entry, dir_fd=fd)
            except OSError:
                continue
            if stat.S_ISDIR(status.st_mode):
                if status.st_dev == device:
                    subdirectories.append(entry)
                continue
            allocated = allocated_size(status, self.cluster)
            if status.st_nlink > 1:
                identity = (status.st_dev, status.st_ino)
                if identity in self.linked_seen:
                    allocated = 0
                self.linked_seen.add(identity)
            sizes.append((status.st_size, allocated))
        return sizes, sorted(subdirectories, key=name_key)

    def _directory(self, parent_fd, name, shown, level, out):
        """Adds the lines of one directory and below; returns its two totals."""
        try:
            fd = os.open(name, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW, dir_fd=parent_fd)
        except FileNotFoundError:
            return None  # gone since its parent was listed
        except OSError:
            fd = None  # a node without entries
        index = len(out)
        out.append(None)
        totals = [0, 0]
        if fd is not None:
            try:
                sizes, subdirectories = self._entries(fd)
                for size, allocated in sizes:
                    totals = saturated_sum(totals, (size, allocated))
                for child in subdirectories:
                    if level < DEEPEST_LEVEL:
                        below = self._directory(fd, child, child, level + 1, out)
                    else:
                        below = self._folded(fd, child)
                    if below is not None:
                        totals = saturated_sum(totals, below)
            finally:
                os.close(fd)
        out[index] = (level, shown, totals[0], totals[1])
        return totals

    def _folded(self, parent_fd, name):
        """The totals of a directory below the deepest level, without lines."""
        return self._directory(parent_fd, name, name, DEEPEST_LEVEL + 1, [])


def saturated_sum(totals, more):
    return [min(a + b, LARGEST_SIZE) for a, b in zip(totals, more)]


def read_scan_output(data):
    """rootline-scan --bytes output as (level, escaped name, file size, allocated size)."""
    lines = []
    for line in data.split(b"\r\n")[:-1]:
        level = len(line) - len(line.lstrip(b"\t")) + 1
        name, size, allocated = line.lstrip(b"\t").rsplit(b"\t", 2)
        lines.append((level, name, int(size), int(allocated)))
    return lines


def expected_lines(top, cluster):
    """The independent count of `top` in the form read_scan_output gives."""
    top = os.fsencode(top)
    count = Count(cluster)
    lines = count.lines(None, top, top.rstrip(b"/") or b"/")
    return [(level, escaped(name), size, allocated) for level, name, size, allocated in lines]


def cases(lines):
    """The lines of each directory right below the top, by its escaped name."""
    blocks = {}
    current = None
    for line in lines[1:]:
        if line[0] == 2:
            current = line[1]
            blocks[current] = []
        blocks[current].append(line)
    return blocks


def scan_output(lines):
    """Lines in the form rootline-scan --bytes writes them."""
    return b"".join(b"\t" * (level - 1) + name + b"\t%d\t%d\r\n" % (size, allocated)
                    for level, name, size, allocated in lines)


if __name__ == "__main__":
    # HostileTree.py TOP CLUSTER: the count of TOP as rootline-scan --bytes writes it,
    # for a count made as another user.
    import sys

    sys.setrecursionlimit(10000)
    sys.stdout.buffer.write(scan_output(expected_lines(sys.argv[1], int(sys.argv[2]))))
