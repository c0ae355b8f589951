#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands where: the
# two programs, the help beside them as the program looks for it, the desktop
# entry, the icon, the manual pages and the copyright; then the Debian package
# made from the same rules, with a maintainer given, which lintian must pass
# without an error or a warning.
set -euo pipefail

build="${ROOTLINE_BINARY_DIR:?}"
work="$(mktemp -d)"
prefix="$work/prefix"

# A checkout made with umask 002 has group-writable files; the installed ones
# must not follow them. Git keeps no such bit, so giving it and taking it
# back afterwards leaves the checkout as it was.
find "$ROOTLINE_SOURCE_DIR/resources" "$ROOTLINE_SOURCE_DIR/cmake" \
    "$ROOTLINE_SOURCE_DIR/window" "$ROOTLINE_SOURCE_DIR/scan" \
    -type f ! -perm -g+w >"$work/made-writable"
trap 'xargs -r -d "\n" chmod g-w <"$work/made-writable"; chmod -R u+w "$work"; rm -rf "$work"' EXIT
xargs -r -d '\n' chmod g+w <"$work/made-writable"

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

fail() {
    echo "FAIL: $*"
    exit 1
}

# Programs 755, everything else 644, whatever the sources' modes.
(cd "$prefix" && find . -type f -printf '%m %P\n' | sort -k 2) >"$work/modes"
awk '($2 ~ /^bin\//) != ($1 == "755") || ($2 !~ /^bin\// && $1 != "644")' "$work/modes" >"$work/wrong-modes"
if [ -s "$work/wrong-modes" ]; then
    fail "installed files with other modes: $(cat "$work/wrong-modes")"
fi

# Exactly these files, so that nothing of the tests or the build tools slips in.
expected="$work/expected"
{
    echo bin/rootline
    echo bin/rootline-scan
    echo share/applications/rootline.desktop
    echo share/doc/rootline/copyright
    echo share/man/man1/rootline.1.gz
    echo share/man/man1/rootline-scan.1.gz
    for size in 16 22 24 32 48 64 128 256; do
        echo "share/icons/hicolor/${size}x${size}/apps/rootline.png"
    done
    echo share/icons/hicolor/scalable/apps/rootline.svg
    for page in "$ROOTLINE_SOURCE_DIR"/resources/help/*; do
        echo "share/rootline/help/$(basename "$page")"
    done
    for picture in $(grep -ho 'src="[^"]*\.png"' "$ROOTLINE_SOURCE_DIR"/resources/help/*.html |
        sed 's/src="\(.*\)\.png"/\1/' | sort -u); do
        echo "share/rootline/help/$picture.png"
        echo "share/rootline/help/$picture@2x.png"
    done
} | sort -u >"$expected"
(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/installed"
diff -u "$expected" "$work/installed" || fail "installed files differ from the expected ones"

for program in rootline rootline-scan; do
    [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
done

# The program finds its help as ../share/rootline/help/index.html from its folder.
[ -f "$prefix/bin/../share/rootline/help/index.html" ] || fail "help not where the program looks"

# Icons: PNG of the size their folder names, and an SVG that says its size.
for size in 16 22 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/rootline.png"
    python3 - "$icon" "$size" <<'PY' || fail "$icon is no ${size}x${size} PNG"
import struct, sys
data = open(sys.argv[1], "rb").read(24)
size = int(sys.argv[2])
assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", "not a PNG"
assert struct.unpack(">II", data[16:24]) == (size, size), struct.unpack(">II", data[16:24])
PY
done

python3 - "$prefix/share/icons/hicolor/scalable/apps/rootline.svg" <<'PY' || fail "the scalable icon is no SVG"
import sys
import xml.dom.minidom
svg = xml.dom.minidom.parse(sys.argv[1]).documentElement
assert svg.tagName == "svg" and svg.getAttribute("viewBox") == "0 0 64 64", svg.toxml()[:80]
assert svg.getElementsByTagName("rect"), "no picture in it"
PY

desktop="$prefix/share/applications/rootline.desktop"
grep -qx "Exec=$prefix/bin/rootline %f" "$desktop" ||
    fail "desktop entry does not start $prefix/bin/rootline with the folder it is given"
grep -qx 'MimeType=inode/directory;' "$desktop" || fail "desktop entry is not offered for folders"
grep -qx 'Icon=rootline' "$desktop" || fail "desktop entry does not name the icon"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry is not valid"
else
    echo "note: desktop-file-validate missing, desktop entry checked by hand only"
fi

# man finds the installed pages and renders them without a warning.
for program in rootline rootline-scan; do
    found="$(man --manpath="$prefix/share/man" -w "$program")" || fail "man does not find $program"
    [ "$found" = "$prefix/share/man/man1/$program.1.gz" ] || fail "man found $found for $program"
    LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$found" >"$work/page" 2>"$work/page.err" ||
        fail "man -l $found failed"
    [ -s "$work/page.err" ] && fail "man warns on $found: $(cat "$work/page.err")"
    grep -q "^SYNOPSIS" "$work/page" || fail "$found renders without a synopsis"
done

# The copyright names MIT with LICENSE's holder and its terms word for word.
copyright="$prefix/share/doc/rootline/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright is not in the machine-readable format"
grep -qx 'License: MIT' "$copyright" || fail "the copyright does not name the MIT license"
holder="$(sed -n 's/^Copyright (c) //p' "$ROOTLINE_SOURCE_DIR/LICENSE")"
grep -qxF "Copyright: $holder" "$copyright" || fail "the copyright does not name $holder"
sed -n '/^License: MIT$/,$p' "$copyright" | sed '1d; s/^ //; s/^\.$//' >"$work/terms"
sed '1,/^Copyright (c)/d' "$ROOTLINE_SOURCE_DIR/LICENSE" | sed '1{/^$/d}' >"$work/license-terms"
diff -u "$work/license-terms" "$work/terms" || fail "the copyright's terms differ from LICENSE"

# The installed command-line tool runs from a read-only prefix.
chmod -R a-w "$prefix"
mkdir -p "$work/tree/sub"
printf 'hello' >"$work/tree/sub/file"
output="$(cd "$work" && "$prefix/bin/rootline-scan" --bytes --cluster 4096 tree)"
expected_scan="$(printf 'tree\t5\t4096\r\n\tsub\t5\t4096\r')"
[ "$output" = "$expected_scan" ] || fail "installed rootline-scan printed: $output"

# The Debian package holds the same files under /usr, its changelog and
# lintian's overrides; the maintainer is the one given to it.
if ! command -v cpack >/dev/null || ! command -v dpkg-deb >/dev/null ||
    ! command -v dpkg-shlibdeps >/dev/null; then
    echo "note: cpack or dpkg tools missing, Debian package not checked"
    echo "install: all checks passed but the package's"
    exit 77
fi

# The maintainer comes from the cache variable the README names.
cached="$(sed -n 's/^ROOTLINE_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")"
grep -qxF "set(CPACK_PACKAGE_CONTACT \"$cached\")" "$build/CPackConfig.cmake" ||
    fail "the package's maintainer is not ROOTLINE_MAINTAINER ($cached)"

maintainer="Rootline Tester <tester@rootline.example.net>"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" \
    -D "CPACK_PACKAGE_CONTACT=$maintainer" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
deb="$(ls "$work"/package/rootline_*.deb)"
{
    cat "$expected"
    echo share/doc/rootline/changelog.gz
    echo share/lintian/overrides/rootline
} | sort >"$work/expected-packaged"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort >"$work/packaged"
diff -u "$work/expected-packaged" "$work/packaged" || fail "package files differ from the installed ones"
dpkg-deb -x "$deb" "$work/unpacked"
grep -qx 'Exec=/usr/bin/rootline %f' "$work/unpacked/usr/share/applications/rootline.desktop" ||
    fail "packaged desktop entry does not start /usr/bin/rootline"
depends="$(dpkg-deb -f "$deb" Depends)"
grep -q 'libqt6widgets6' <<<"$depends" || fail "package does not depend on Qt: $depends"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] ||
    fail "package maintainer is $(dpkg-deb -f "$deb" Maintainer), not $maintainer"

# One version: the package's, the changelog's and the one the program prints.
version="$(dpkg-deb -f "$deb" Version)"
[ "$("$build/rootline" --version)" = "rootline $version" ] ||
    fail "rootline --version does not print the package's version $version"
changelog="$(zcat "$work/unpacked/usr/share/doc/rootline/changelog.gz")"
head -n 1 <<<"$changelog" | grep -qF "rootline ($version) " ||
    fail "the changelog's entry is not version $version: $(head -n 1 <<<"$changelog")"
grep -qF -- " -- $maintainer  " <<<"$changelog" || fail "the changelog is not signed by $maintainer"

# Stripped in the package; the build tree keeps its symbols for debugging.
for program in rootline rootline-scan; do
    readelf -S "$work/unpacked/usr/bin/$program" | grep -q '\.symtab' &&
        fail "packaged $program is not stripped"
    readelf -S "$build/$program" | grep -q '\.symtab' || fail "$build/$program lost its symbols"
done

# Debian shows the description in 80 columns.
long="$(dpkg-deb -f "$deb" Description | awk 'length > 80')"
[ -z "$long" ] || fail "description lines longer than 80 columns: $long"

if ! command -v lintian >/dev/null; then
    echo "SKIP: lintian is not installed (scripts/setup.sh installs it); the package was not checked by it"
    exit 77
fi
# Informational tags are shown but pass; an error or a warning fails.
status=0
lintian --display-info --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings"

echo "install: all checks passed"
