#!/usr/bin/env bash
# Runs, as the unprivileged user "nobody", the tests that root cannot run
# because root reads and writes every folder (unreadable folders, read-only
# program folders).
set -euo pipefail

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
    echo "skipped: needs root (to become nobody) and setpriv"
    exit 77
fi

binaries="${ROOTLINE_BINARY_DIR:?}/tests"
home="$(mktemp -d)"
chown 65534:65534 "$home"
trap 'rm -rf "$home"' EXIT

for program in test_platform test_tree_read test_app test_dialogs; do
    if ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$binaries/$program"; then
        echo "skipped: nobody cannot run $binaries/$program"
        exit 77
    fi
    output="$(setpriv --reuid=65534 --regid=65534 --clear-groups \
        env HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home" \
        "$binaries/$program" --gtest_filter="*AsUser*" 2>&1)" || { echo "$output"; exit 1; }
    echo "$output"
    # A filter that matched nothing, or a test that skipped, proves nothing.
    if ! grep -Eq "PASSED.*[1-9][0-9]* tests?" <<<"$output" || grep -q "SKIPPED" <<<"$output"; then
        echo "$program ran no test as an ordinary user"
        exit 1
    fi
done
