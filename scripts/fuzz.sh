#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs each of them for a
# bounded time (default 60 seconds each) over a copy of its corpus
# fuzz/corpus/NAME. A crash, a sanitizer report or a broken property fails.
#   scripts/fuzz.sh [SECONDS] [NAME...]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="${ROOTLINE_FUZZ_BUILD:-$root/build-fuzz}"

CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${JOBS:-6}"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for corpus in "$root"/fuzz/corpus/*/; do
        names+=("$(basename "$corpus")")
    done
fi

for name in "${names[@]}"; do
    # Lines and stored layouts may be long; the other inputs are short texts.
    max_len=4096
    case "$name" in lines | layout) max_len=40000 ;; esac
    # New inputs found go to a scratch copy; the committed corpus stays small.
    work="$build/corpus-$name"
    mkdir -p "$work"
    cp -n "$root/fuzz/corpus/$name"/* "$work"/ 2>/dev/null || true
    # The run's own report goes to a log; only a failing run shows it.
    log="$build/fuzz-$name.log"
    if "$build/fuzz_$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$build/" "$work" >"$log" 2>&1; then
        echo "fuzz_$name: $(grep -m1 '^Done' "$log" || echo done)"
    else
        tail -n 80 "$log"
        echo "fuzz_$name FAILED; its input is kept in $build/, the whole report in $log"
        exit 1
    fi
done
