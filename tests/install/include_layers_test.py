#!/usr/bin/env python3
"""Every #include "..." of the program's own folders runs downward: a folder
includes only from itself and from the folders below it. Prints the includes
by folder (who includes from whom, how often) and fails on one that runs
upward or sideways, and on a folder the table does not know."""

import collections
import os
import re
import sys

# From the bottom up; folders on one level include nothing from each other.
LEVELS = [
    ["platform"],
    ["grid", "controls"],
    ["tree"],
    ["formats"],
    ["dialogs"],
    ["window", "scan"],
]
LEVEL = {folder: level for level, folders in enumerate(LEVELS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main():
    root = os.environ.get("ROOTLINE_SOURCE_DIR") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..")
    counts = collections.Counter()
    wrong = []
    for folder in LEVEL:
        for where, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(where, name)
                shown = os.path.relpath(path, root)
                for included in INCLUDE.findall(open(path, encoding="utf-8").read()):
                    target = included.split("/")[0]
                    if "/" not in included:
                        continue  # generated, beside the build (RootlineVersion.h)
                    counts[(folder, target)] += 1
                    if target not in LEVEL:
                        wrong.append(f"{shown}: {included}: {target}/ has no level here")
                    elif target != folder and LEVEL[target] >= LEVEL[folder]:
                        wrong.append(f"{shown}: {included} runs "
                                     f"{'upward' if LEVEL[target] > LEVEL[folder] else 'sideways'}")
    # Every folder the build takes sources from has its level.
    cmake = open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
    built = re.search(r"set\(ROOTLINE_FOLDERS ([^)]*)\)", cmake)
    for folder in (built.group(1).split() if built else []):
        if folder not in LEVEL:
            wrong.append(f"{folder}/: built, but the levels do not name it")
    for folder in LEVEL:
        line = ", ".join(f"{target} {count}" for (source, target), count in sorted(counts.items())
                         if source == folder)
        print(f"{folder:>9} includes {line}")
    for problem in wrong:
        print("FAIL:", problem)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
