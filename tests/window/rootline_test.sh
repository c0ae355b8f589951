#!/usr/bin/env bash
# The window program's command line where no display can be opened: --help
# and --version answer on standard output, a wrong argument gets one line on
# standard error and exit status 2, and none of them waits for a window.
set -u
program="${ROOTLINE_BINARY_DIR:?}/rootline"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run NAME ARGUMENT...: runs the program without any display, leaving its
# exit status in $status and its output in $work/NAME.out and .err.
run() {
    local name="$1"
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 10 "$program" "$@" \
        > "$work/$name.out" 2> "$work/$name.err" < /dev/null
    status=$?
}

version=$(sed -n 's/^project(Rootline VERSION \([^ ]*\) .*/\1/p' "${ROOTLINE_SOURCE_DIR:?}/CMakeLists.txt")
[ -n "$version" ] || fail "no VERSION in CMakeLists.txt"

run version --version
[ "$status" -eq 0 ] || fail "--version exit status $status"
[ "$(cat "$work/version.out")" = "rootline $version" ] ||
    fail "--version printed '$(cat "$work/version.out")', not 'rootline $version'"
[ -s "$work/version.err" ] && fail "--version wrote to stderr: $(cat "$work/version.err")"

for option in --help -h; do
    run help "$option"
    [ "$status" -eq 0 ] || fail "$option exit status $status"
    head -n 1 "$work/help.out" | grep -qx 'Usage: rootline \[OPTION\]\.\.\. \[PATH\]' ||
        fail "$option does not begin with the usage line: $(head -n 1 "$work/help.out")"
    for word in --help --version PATH Rootline.ini "Exit status"; do
        grep -q -- "$word" "$work/help.out" || fail "$option does not explain $word"
    done
    [ -s "$work/help.err" ] && fail "$option wrote to stderr: $(cat "$work/help.err")"
done

for arguments in "--bogus" "-platform offscreen" "/tmp /usr"; do
    # shellcheck disable=SC2086 # the arguments are meant to be split
    run refused $arguments
    [ "$status" -eq 2 ] || fail "rootline $arguments: exit status $status, not 2"
    [ "$(wc -l < "$work/refused.err")" -eq 1 ] ||
        fail "rootline $arguments: not one line on stderr: $(cat "$work/refused.err")"
    grep -q '^rootline: ' "$work/refused.err" ||
        fail "rootline $arguments: the message does not name the program"
    [ -s "$work/refused.out" ] && fail "rootline $arguments wrote to stdout"
done

[ "$failures" -eq 0 ] || exit 1
echo "rootline command line: all checks passed"
