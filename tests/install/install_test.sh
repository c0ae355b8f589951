#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands where: the
# two programs, the help beside them as the program looks for it, the desktop
# entry and the icon; then the Debian package made from the same rules.
set -euo pipefail

build="${ROOTLINE_BINARY_DIR:?}"
work="$(mktemp -d)"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

fail() {
    echo "FAIL: $*"
    exit 1
}

# Exactly these files, so that nothing of the tests or the build tools slips in.
expected="$work/expected"
{
    echo bin/rootline
    echo bin/rootline-scan
    echo share/applications/rootline.desktop
    for size in 32 64 128; do
        echo "share/icons/hicolor/${size}x${size}/apps/rootline.png"
    done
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

# Icons: PNG of the size their folder names.
for size in 32 64 128; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/rootline.png"
    python3 - "$icon" "$size" <<'PY' || fail "$icon is no ${size}x${size} PNG"
import struct, sys
data = open(sys.argv[1], "rb").read(24)
size = int(sys.argv[2])
assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", "not a PNG"
assert struct.unpack(">II", data[16:24]) == (size, size), struct.unpack(">II", data[16:24])
PY
done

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

# The installed command-line tool runs from a read-only prefix.
chmod -R a-w "$prefix"
mkdir -p "$work/tree/sub"
printf 'hello' >"$work/tree/sub/file"
output="$(cd "$work" && "$prefix/bin/rootline-scan" --bytes --cluster 4096 tree)"
expected_scan="$(printf 'tree\t5\t4096\r\n\tsub\t5\t4096\r')"
[ "$output" = "$expected_scan" ] || fail "installed rootline-scan printed: $output"

# The Debian package holds the same files under /usr.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null &&
    command -v dpkg-shlibdeps >/dev/null; then
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; fail "cpack failed"; }
    deb="$(ls "$work"/package/rootline_*.deb)"
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort >"$work/packaged"
    diff -u "$expected" "$work/packaged" || fail "package files differ from the installed ones"
    dpkg-deb -x "$deb" "$work/unpacked"
    grep -qx 'Exec=/usr/bin/rootline %f' "$work/unpacked/usr/share/applications/rootline.desktop" ||
        fail "packaged desktop entry does not start /usr/bin/rootline"
    depends="$(dpkg-deb -f "$deb" Depends)"
    grep -q 'libqt6widgets6' <<<"$depends" || fail "package does not depend on Qt: $depends"
else
    echo "note: cpack or dpkg tools missing, Debian package not checked"
fi

echo "install: all checks passed"
