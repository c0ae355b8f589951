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
    fixture="$1"; binaries="$2"; scan="$3"
    mkdir -p "$fixture/tree/sub" "$fixture/tree/mnt" "$fixture/readonly"
    printf "four" > "$fixture/tree/file"
    mount -t tmpfs tmpfs "$fixture/tree/mnt"
    printf "hidden below the mount point" > "$fixture/tree/mnt/inner"
    mount -t tmpfs -o ro tmpfs "$fixture/readonly"
    # Bind mounts of the same file system: the folder into itself, and a
    # sibling onto another folder. Each would count its files twice.
    mkdir -p "$fixture/binds/self" "$fixture/binds/sub" "$fixture/binds/copy"
    printf "twelve bytes" > "$fixture/binds/data"
    printf "sub" > "$fixture/binds/sub/f"
    mount --bind "$fixture/binds" "$fixture/binds/self"
    mount --bind "$fixture/binds/sub" "$fixture/binds/copy"
    export ROOTLINE_MOUNT_FIXTURE="$fixture"
    printf "%s\t15\t1024\r\n\tsub\t3\t512\r\n" "$fixture/binds" > "$fixture/expected"
    for threads in 1 4; do
        "$scan" --bytes --cluster 512 --threads "$threads" "$fixture/binds" > "$fixture/lines"
        if ! cmp -s "$fixture/expected" "$fixture/lines"; then
            echo "bind mounts read with --threads $threads:"; cat "$fixture/lines"
            exit 1
        fi
    done
    for program in test_platform test_tree_read test_formats test_window; do
        output="$("$binaries/$program" --gtest_filter="*Mounts*" 2>&1)" || { echo "$output"; exit 1; }
        echo "$output"
        # A filter that matched nothing, or a test that skipped, proves nothing.
        if ! grep -Eq "PASSED.*[1-9][0-9]* tests?" <<<"$output" || grep -q "SKIPPED" <<<"$output"; then
            echo "$program ran no mount test"
            exit 1
        fi
    done
' mounts "$fixture" "$binaries" "${ROOTLINE_BINARY_DIR}/rootline-scan"
