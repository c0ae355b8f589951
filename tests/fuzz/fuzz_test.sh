#!/usr/bin/env bash
# A short run of each fuzz target: any crash, sanitizer report or
# broken tree fails the test. Skipped (77) where clang is not installed.
set -euo pipefail
command -v clang++ >/dev/null || exit 77
source_dir="${ROOTLINE_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
ROOTLINE_FUZZ_BUILD="${ROOTLINE_BINARY_DIR:-$source_dir/build}/fuzz" \
    "$source_dir/scripts/fuzz.sh" "${ROOTLINE_FUZZ_SECONDS:-10}"
