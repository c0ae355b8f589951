#!/usr/bin/env bash
# rootline-scan as scripts use it: the two line forms, escapes, errors and exit codes.
set -u
scan="${ROOTLINE_BINARY_DIR:?}/rootline-scan"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
as_user=()

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect NAME EXPECTED-FILE ACTUAL-FILE
expect_same() {
    if ! cmp -s "$2" "$3"; then
        fail "$1"
        diff <(od -c "$2") <(od -c "$3") >&2
    fi
}

tree="$work/top"
mkdir -p "$tree/a/b" "$tree/tab	and
newline" "$tree/back\\slash"
printf 'abc' > "$tree/a/f"
# Written out, so that their blocks hold their length.
head -c 1280 /dev/zero > "$tree/a/b/g"
head -c 5000 /dev/zero > "$tree/tab	and
newline/h"
# A link is an entry of its own size (1 byte here), never followed; it holds
# its target in its inode and so occupies no block.
ln -s a "$tree/link"

printf '%s\t6284\t10240\r\n' "$tree" > "$work/expected"
printf '\ta\t1283\t4096\r\n' >> "$work/expected"
printf '\t\tb\t1280\t2048\r\n' >> "$work/expected"
printf '\tback\\x5cslash\t0\t0\r\n' >> "$work/expected"
printf '\ttab\\x09and\\x0anewline\t5000\t6144\r\n' >> "$work/expected"
"$scan" --bytes --cluster 2048 "$tree/" > "$work/bytes" 2> "$work/stderr" || fail "--bytes exit status $?"
expect_same "--bytes lines" "$work/expected" "$work/bytes"
[ -s "$work/stderr" ] && fail "stderr is not empty when it is no terminal: $(cat "$work/stderr")"

printf '%s\t6.1 Kb\r\n' "$tree" > "$work/expected"
printf '\ta\t1.3 Kb\r\n' >> "$work/expected"
printf '\t\tb\t1.2 Kb\r\n' >> "$work/expected"
printf '\tback\\x5cslash\t0.0 Kb\r\n' >> "$work/expected"
printf '\ttab\\x09and\\x0anewline\t4.9 Kb\r\n' >> "$work/expected"
"$scan" --cluster=2048 "$tree" > "$work/labels" || fail "label form exit status $?"
expect_same "label lines" "$work/expected" "$work/labels"

version=$(sed -n 's/^project(Rootline VERSION \([^ ]*\) .*/\1/p' "${ROOTLINE_SOURCE_DIR:?}/CMakeLists.txt")
[ "$("$scan" --version)" = "rootline-scan $version" ] || fail "--version does not print $version"

"$scan" --help > "$work/help" || fail "--help exit status $?"
for word in --bytes --cluster --threads PATH "CR LF" "Exit status"; do
    grep -q -- "$word" "$work/help" || fail "--help does not explain $word"
done

# On a terminal the progress shows on standard error, and standard output
# stays the same.
if command -v script > /dev/null; then
    script -qec "\"$scan\" --bytes --cluster 2048 \"$tree\" > \"$work/on-terminal\"" /dev/null \
        > "$work/terminal" < /dev/null || fail "exit status $? on a terminal"
    grep -q "directories: [0-9]*  files: [0-9]*" "$work/terminal" ||
        fail "no progress line on a terminal: $(od -c "$work/terminal" | head -3)"
    expect_same "output with a terminal" "$work/bytes" "$work/on-terminal"
fi

# expect_status STATUS STDERR-LINES ARGUMENTS...
expect_status() {
    local status=$1 lines=$2
    shift 2
    "${as_user[@]}" "$scan" "$@" > "$work/out" 2> "$work/err"
    local got=$?
    [ "$got" -eq "$status" ] || fail "$* exits $got, not $status"
    [ -s "$work/out" ] && fail "$* writes to standard output"
    [ "$lines" = any ] || [ "$(wc -l < "$work/err")" -eq "$lines" ] ||
        fail "$* writes $(wc -l < "$work/err") lines to standard error, not $lines"
}
expect_status 2 1 --cluster 512 "$work/missing"
# A file is taken for an export, and refused.
expect_status 1 1 --cluster 512 "$tree/a/f"
expect_status 2 1 --cluster 0 "$tree"
# No unit is larger than 1 GiB; larger ones would only push the sums over.
expect_status 2 1 --cluster 1073741825 "$tree"
expect_status 2 1 --cluster=999999999999999999 "$tree"
printf '%s\t6284\t3221225472\r\n' "$tree" > "$work/expected"
"$scan" --bytes --cluster 1073741824 "$tree" | head -1 > "$work/largest" ||
    fail "--cluster 1073741824 exit status $?"
expect_same "--cluster of 1 GiB" "$work/expected" "$work/largest"
expect_status 2 1 --cluster 512 --frobnicate "$tree"
expect_status 2 any
for threads in 0 257 many; do
    expect_status 2 1 --threads "$threads" "$tree"
done

# The read with workers gives the lines of the read without them.
for threads in 1 3 16; do
    "$scan" --bytes --cluster 2048 --threads "$threads" "$tree" > "$work/threads" ||
        fail "--threads $threads exit status $?"
    expect_same "--threads $threads lines" "$work/bytes" "$work/threads"
done

# --changes: a saved read against the same tree read again after changes,
# and against a saved read of it: a grows by 4000 bytes as b in it shrinks
# by 1000, a folder goes and one comes; the top's total stays.
changed="$work/changed"
cp -r "$tree" "$changed"
"$scan" --bytes --cluster 2048 "$changed" > "$work/before.txt" || fail "saving before exits $?"
head -c 4000 /dev/zero > "$changed/a/grown"
truncate -s 280 "$changed/a/b/g"
rm -r "$changed/tab	and
newline"
mkdir "$changed/new folder" "$changed/new folder/empty"
head -c 2000 /dev/zero > "$changed/new folder/f"
{
    printf -- '-5000\t5000\t-\t%s/tab\\x09and\\x0anewline\r\n' "$changed"
    printf -- '+3000\t1283\t4283\t%s/a\r\n' "$changed"
    printf -- '+2000\t-\t2000\t%s/new folder\r\n' "$changed"
    printf -- '-1000\t1280\t280\t%s/a/b\r\n' "$changed"
    printf -- '0\t-\t0\t%s/new folder/empty\r\n' "$changed"
} > "$work/expected"
"$scan" --cluster 2048 --changes "$work/before.txt" "$changed/" > "$work/changes" 2> "$work/err" ||
    fail "--changes against a fresh read exits $?: $(cat "$work/err")"
expect_same "--changes against a fresh read" "$work/expected" "$work/changes"
"$scan" --bytes --cluster 2048 "$changed" > "$work/after.txt"
"$scan" --changes "$work/before.txt" "$work/after.txt" > "$work/changes" ||
    fail "--changes of two saved reads exits $?"
expect_same "--changes of two saved reads" "$work/expected" "$work/changes"
sed "s|$changed|$work/moved|" "$work/expected" > "$work/expected-moved"
# A saved read is written back as the lines it holds.
"$scan" --bytes "$work/after.txt" > "$work/again" || fail "a saved read written back exits $?"
expect_same "a saved read written back" "$work/after.txt" "$work/again"
{
    printf -- '-6144\t6144\t-\t%s/tab\\x09and\\x0anewline\r\n' "$changed"
    printf -- '+4096\t4096\t8192\t%s/a\r\n' "$changed"
    printf -- '+2048\t-\t2048\t%s/new folder\r\n' "$changed"
} > "$work/expected"
"$scan" --allocated --min=2048 --changes "$work/before.txt" "$work/after.txt" > "$work/changes" ||
    fail "--allocated --min exits $?"
expect_same "--allocated --min 2048" "$work/expected" "$work/changes"
# Another folder is refused unless --any-top says to match the tops anyway.
mv "$changed" "$work/moved"
expect_status 1 1 --changes "$work/before.txt" "$work/moved"
"$scan" --any-top --changes "$work/before.txt" "$work/moved" > "$work/changes" ||
    fail "--any-top exits $?"
expect_same "--any-top" "$work/expected-moved" "$work/changes"
printf 'top\t5\t5\r\n\tbig\t9\t9\r\n' > "$work/damaged.txt"
expect_status 1 1 --changes "$work/damaged.txt" "$work/after.txt"
grep -q "line 2: the folders below line 1 hold more" "$work/err" || fail "damaged OLD says: $(cat "$work/err")"
expect_status 2 1 --changes "$work/missing.txt" "$changed"
expect_status 2 1 --changes "$work/before.txt" "$work/missing"
expect_status 2 1 --changes "$changed" "$changed"
expect_status 2 1 --changes "$work/before.txt"
expect_status 2 1 --bytes --changes "$work/before.txt" "$changed"
expect_status 2 1 --min 5 "$changed"
expect_status 2 1 --min -5 --changes "$work/before.txt" "$changed"

# Few descriptors: the read with workers keeps to those it has, and the
# lines stay those of the read without them. A wide tree keeps many open at once.
wide="$work/wide"
mkdir -p "$wide"/d{1..300}/{a/x,b,c}
for i in 1 150 300; do
    truncate -s $((i * 1000)) "$wide/d$i/a/x/f" "$wide/d$i/c/g"
done
"$scan" --bytes --cluster 512 --threads 1 "$wide" > "$work/wide-alone" ||
    fail "wide tree without workers exits $?"
[ "$(wc -l < "$work/wide-alone")" -eq 1501 ] || fail "wide tree has $(wc -l < "$work/wide-alone") lines"
for files in 16 24 32 48 64; do
    for threads in 4 16; do
        (ulimit -n "$files" && exec "$scan" --bytes --cluster 512 --threads "$threads" "$wide") \
            > "$work/wide-few" 2> "$work/err" || fail "ulimit -n $files --threads $threads exits $?"
        expect_same "ulimit -n $files --threads $threads lines" "$work/wide-alone" "$work/wide-few"
    done
done
# With no descriptor free below the top, the read fails instead of counting
# the directories below as empty. Only the standard three are inherited, so
# that the one left is the top's. The undefined-behaviour checker needs a pipe
# of its own for its checks, which such a process cannot make.
no_descriptor_threads="1 4"
if grep -qa __ubsan_handle "$scan"; then
    no_descriptor_threads=
    echo "skipped: no descriptors (the undefined-behaviour checker needs some)"
fi
for threads in $no_descriptor_threads; do
    (
        for fd in /proc/$BASHPID/fd/*; do
            [ "${fd##*/}" -gt 2 ] && eval "exec ${fd##*/}>&-"
        done
        ulimit -n 4 && exec "$scan" --bytes --cluster 512 --threads "$threads" "$wide"
    ) > "$work/out" 2> "$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "no descriptors, --threads $threads exits $status, not 1"
    [ -s "$work/out" ] && fail "no descriptors, --threads $threads writes to standard output"
    [ "$(wc -l < "$work/err")" -eq 1 ] && grep -q "Too many open files" "$work/err" ||
        fail "no descriptors, --threads $threads says: $(cat "$work/err")"
done

# Limits of address space that leave room for a few workers or none: the read
# goes on with the threads it can have, or alone. The address sanitizer
# reserves more address space than any of these limits allows.
if grep -qa __asan_init "$scan"; then
    echo "skipped: limits of address space (the address sanitizer needs more)"
else
    for space in 60000 100000 200000 400000; do
        (ulimit -v "$space" && exec "$scan" --bytes --cluster 512 --threads 15 "$wide") \
            > "$work/wide-few" 2> "$work/err" || fail "ulimit -v $space exits $?: $(cat "$work/err")"
        expect_same "ulimit -v $space lines" "$work/wide-alone" "$work/wide-few"
    done
fi

# A directory that cannot be read: a failed read at the top, a directory
# without entries below it. Root reads everything, so it becomes nobody and
# runs a copy that nobody can reach wherever the build tree lies.
as_user=()
skipped=0
chmod 755 "$work"
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    cp "$scan" "$work/rootline-scan"
    scan="$work/rootline-scan"
fi
mkdir -p "$work/locked" "$work/open/locked"
head -c 100 /dev/zero > "$work/open/locked/hidden"
head -c 100 /dev/zero > "$work/open/seen"
chmod 000 "$work/locked" "$work/open/locked"
if "${as_user[@]}" test -x "$scan" 2> /dev/null; then
    expect_status 1 1 --cluster 512 "$work/locked"
    # A folder below that cannot be read: the same lines, a line naming it on
    # standard error, and exit status 1 after the whole tree.
    printf '%s\t100\t512\r\n\tlocked\t0\t0\r\n' "$work/open" > "$work/expected"
    "${as_user[@]}" "$scan" --bytes --cluster 512 "$work/open" > "$work/partly" 2> "$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "an unreadable subdirectory exits $status, not 1"
    expect_same "unreadable subdirectory" "$work/expected" "$work/partly"
    printf "rootline-scan: cannot read directory '%s': Permission denied\n" "$work/open/locked" \
        > "$work/expected-err"
    expect_same "unreadable subdirectory on standard error" "$work/expected-err" "$work/err"
    printf '%s\t0.1 Kb\r\n\tlocked\t0.0 Kb\r\n' "$work/open" > "$work/expected"
    "${as_user[@]}" "$scan" --cluster 512 "$work/open" > "$work/partly" 2> /dev/null
    expect_same "unreadable subdirectory, label lines" "$work/expected" "$work/partly"
else
    echo "skipped: the unreadable directories ($scan cannot run as nobody)"
    skipped=1
fi
chmod 755 "$work/locked" "$work/open/locked"

[ "$failures" -gt 0 ] && exit 1
[ "$skipped" -eq 1 ] && exit 77
exit 0
