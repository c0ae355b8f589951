#!/usr/bin/env bash
# The outline view's test window on a real X server: the window reads a small
# directory tree and its screenshot, with the pixel checks of the bars and
# the tree lines, is kept in the artifacts folder under xvfb/.
set -euo pipefail

if ! command -v xvfb-run >/dev/null; then
    echo "skipped: xvfb-run is not installed (scripts/setup.sh installs it)"
    exit 77
fi

binary="${ROOTLINE_BINARY_DIR:?}/tests/test_tree_view"
export ROOTLINE_ARTIFACTS="${ROOTLINE_ARTIFACTS:-${ROOTLINE_BINARY_DIR}/artifacts}/xvfb"
mkdir -p "$ROOTLINE_ARTIFACTS"
export QT_QPA_PLATFORM=xcb

timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" "$binary" \
    --gtest_filter='RootlineWindowShot.*:RootlinePaint.ACollapsed*:RootlinePaint.ABarThat*:RootlinePaint.TreeLines*'

for shot in RootlineWindow RootlineCollapsedTop RootlineTreeLines; do
    [ -s "$ROOTLINE_ARTIFACTS/$shot.png" ] || { echo "no screenshot $shot.png"; exit 1; }
done
