#!/usr/bin/env bash
# Runs the tests that need real mount points inside a private mount namespace,
# so nothing is mounted for the rest of the machine. Needs root and unshare.
set -euo pipefail

if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
    echo "skipped: needs root and unshare"
    exit 77
fi
if ! unshare -m --propagation private true 2>/dev/null; then
    echo "skipped: mount namespaces are not allowed here"
    exit 77
fi

binaries="${ROOTLINE_BINARY_DIR:?}/tests"
fixture="$(mktemp -d)"
trap 'rm -rf "$fixture"' EXIT

unshare -m --propagation private bash -euo pipefail -c '
    fixture="$1"; binaries="$2"
    mkdir -p "$fixture/tree/sub" "$fixture/tree/mnt" "$fixture/readonly"
    printf "four" > "$fixture/tree/file"
    mount -t tmpfs tmpfs "$fixture/tree/mnt"
    printf "hidden below the mount point" > "$fixture/tree/mnt/inner"
    mount -t tmpfs -o ro tmpfs "$fixture/readonly"
    export ROOTLINE_MOUNT_FIXTURE="$fixture"
    for program in test_platform test_tree_read test_app; do
        output="$("$binaries/$program" --gtest_filter="*Mounts*" 2>&1)" || { echo "$output"; exit 1; }
        echo "$output"
        # A filter that matched nothing, or a test that skipped, proves nothing.
        if ! grep -Eq "PASSED.*[1-9][0-9]* tests?" <<<"$output" || grep -q "SKIPPED" <<<"$output"; then
            echo "$program ran no mount test"
            exit 1
        fi
    done
' mounts "$fixture" "$binaries"
