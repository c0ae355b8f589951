#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs each for a
# bounded time (default 60 seconds) over a copy of its corpus:
#   fuzz_lines   LoadLines on any bytes
#   fuzz_layout  a stored layout read from any bytes
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${ROOTLINE_FUZZ_BUILD:-$root/build-fuzz}"

CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${JOBS:-6}"

# New inputs found go to a scratch copy; the committed corpus stays small.
for target in lines layout; do
    work="$build/corpus-$target"
    mkdir -p "$work"
    cp -n "$root/fuzz/corpus/$target"/* "$work"/ 2>/dev/null || true
    "$build/fuzz_$target" -max_total_time="$seconds" -max_len=40000 -timeout=10 \
        -print_final_stats=1 "$work"
done
