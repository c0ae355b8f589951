#!/usr/bin/env bash
# `make check`: the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-check/, where any report fails its test,
# then every fuzz target for a bounded time.
#   scripts/check.sh            (JOBS=6, ROOTLINE_FUZZ_SECONDS=30 per target)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ROOTLINE_CHECK_BUILD:-$root/build-check}"
jobs="${JOBS:-$(nproc)}"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
    -DROOTLINE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

# Every report ends its process with a failure and a stack. Leaks count too,
# except those the suppressions file names (third-party libraries only).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The tests that drop to an ordinary user read the suppressions too, so they
# get a copy that any user can read.
suppressions="$(mktemp /tmp/rootline-lsan.XXXXXX)"
trap 'rm -f "$suppressions"' EXIT
cp "$root/scripts/lsan.supp" "$suppressions"
chmod 644 "$suppressions"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"

# The randomized comparison of the outline with its model tries many more trees.
export ROOTLINE_MODEL_CASES="${ROOTLINE_MODEL_CASES:-5000}"

# The fuzz targets run once, below, for longer than the suite runs them.
(cd "$build" && ctest --output-on-failure -j "$jobs" -E "^fuzz\.")

ROOTLINE_FUZZ_BUILD="$build/fuzz" "$root/scripts/fuzz.sh" "${ROOTLINE_FUZZ_SECONDS:-30}"
