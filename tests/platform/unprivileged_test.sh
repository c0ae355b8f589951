#!/usr/bin/env bash
# Runs, as the unprivileged user "nobody", the tests that root cannot run
# because root reads and writes every folder (unreadable folders, read-only
# program folders).
set -euo pipefail

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
    echo "skipped: needs root (to become nobody) and setpriv"
    exit 77
fi

programs=(test_platform test_tree_read test_formats test_window test_dialogs)
home="$(mktemp -d)"
# Copies of the programs in a folder anyone may enter, as the build tree may
# lie in a home folder that only its owner can enter. They need nothing else
# from the build tree.
binaries="$(mktemp -d)"
trap 'rm -rf "$home" "$binaries"' EXIT
chown 65534:65534 "$home"
chmod 755 "$binaries"
for program in "${programs[@]}"; do
    cp "${ROOTLINE_BINARY_DIR:?}/tests/$program" "$binaries/"
done

for program in "${programs[@]}"; do
    if ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$binaries/$program"; then
        echo "skipped: nobody cannot run programs in $binaries"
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
