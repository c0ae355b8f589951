#!/usr/bin/env bash
# The manual pages rootline(1) and rootline-scan(1) as made in the build tree:
# free of formatter warnings, with the sections a manual page needs, and
# saying what the programs' --help says: the same synopsis, the same options,
# the same exit statuses and the same version.
set -u
build="${ROOTLINE_BINARY_DIR:?}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# section NAME FILE: the lines of a manual page's source from .SH NAME to the next .SH.
section() {
    awk -v name="$2" '/^\.SH/ { inside = ($0 == ".SH " name || $0 == ".SH \"" name "\"") ; next }
        inside' "$1"
}

# The option names among the words given, one a line, sorted.
option_names() {
    grep -oE -- '(^|[ ,])-{1,2}[a-z][a-z-]*' | grep -oE -- '-{1,2}[a-z][a-z-]*' | sort -u
}

for program in rootline rootline-scan; do
    page="$build/man/$program.1"
    [ -f "$page" ] || {
        fail "$page is missing"
        continue
    }
    "$build/$program" --help > "$work/$program.help" 2>&1 < /dev/null ||
        fail "$program --help exit status $?"

    groff -ww -z -man "$page" > "$work/groff" 2>&1 || fail "groff failed on $program.1"
    [ -s "$work/groff" ] && fail "groff -ww warns on $program.1: $(cat "$work/groff")"
    if command -v mandoc > /dev/null; then
        mandoc -T lint "$page" > "$work/mandoc" 2>&1
        [ -s "$work/mandoc" ] && fail "mandoc -T lint on $program.1: $(cat "$work/mandoc")"
    else
        echo "note: mandoc missing, $program.1 checked by groff only"
    fi
    LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -E ascii -l "$page" 2> "$work/man.err" |
        col -bx > "$work/$program.man"
    [ -s "$work/man.err" ] && fail "man -l warns on $program.1: $(cat "$work/man.err")"

    for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
        grep -qx "$heading" "$work/$program.man" || fail "$program.1 has no $heading section"
    done

    # The synopsis is the usage of --help, line for line.
    sed -n '/^Usage: /,/^$/p' "$work/$program.help" | sed 's/^Usage: //; s/^ *//; /^$/d' \
        > "$work/usage.help"
    sed -n '/^SYNOPSIS$/,/^$/p' "$work/$program.man" | sed '1d; s/^ *//; /^$/d' > "$work/usage.man"
    diff -u "$work/usage.help" "$work/usage.man" > "$work/diff" ||
        fail "$program.1's synopsis differs from --help's usage: $(cat "$work/diff")"

    # Options: the first column of --help's option lines, the tagged lines
    # of the page's OPTIONS section.
    sed -n 's/^ \{2,6\}\(-[^ ].*\)$/\1/p' "$work/$program.help" | sed 's/  .*//' | option_names \
        > "$work/options.help"
    section "$page" OPTIONS | awk 'tagged { print; tagged = 0 } /^\.TP/ { tagged = 1 }' |
        sed 's/\\-/-/g' | option_names > "$work/options.man"
    [ -s "$work/options.help" ] || fail "no options found in $program --help"
    diff -u "$work/options.help" "$work/options.man" > "$work/diff" ||
        fail "$program.1 lists other options than --help: $(cat "$work/diff")"

    # Exit statuses: "N when ..." in --help, a tagged ".B N" in the page.
    sed -n '/^Exit status:/,/^$/p' "$work/$program.help" | tr '\n' ' ' |
        grep -oE '\b[0-9]+ when' | grep -oE '[0-9]+' | sort -u > "$work/status.help"
    section "$page" "EXIT STATUS" | awk 'tagged { print; tagged = 0 } /^\.TP/ { tagged = 1 }' |
        sed -n 's/^\.B \([0-9]*\)$/\1/p' | sort -u > "$work/status.man"
    [ -s "$work/status.help" ] || fail "no exit statuses found in $program --help"
    diff -u "$work/status.help" "$work/status.man" > "$work/diff" ||
        fail "$program.1 lists other exit statuses than --help: $(cat "$work/diff")"

    # The footer names the version the program prints.
    version=$("$build/$program" --version | sed "s/^$program //")
    tail -n 1 "$work/$program.man" | grep -q "^Rootline $version " ||
        fail "$program.1 does not name version $version: $(tail -n 1 "$work/$program.man")"
done

# The colour file's two places, as the README and --help give them.
for place in Rootline.ini '~/.config/rootline/' '$XDG_CONFIG_HOME/rootline/'; do
    grep -qF -- "$place" "$work/rootline.man" || fail "rootline.1 does not name $place"
    grep -qF -- "$place" "$work/rootline.help" || fail "rootline --help does not name $place"
done

[ "$failures" -eq 0 ] || exit 1
echo "manual pages: all checks passed"
