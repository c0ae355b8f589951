#!/usr/bin/env bash
# Starts the built rootline on a virtual X screen: its window must come up placed
# for a 1024 x 768 screen with the drive bar in it, and File/Exit must end the
# program with status 0. A screenshot is kept in the artifacts folder.
set -euo pipefail

for tool in xvfb-run xdotool import convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done

binary="${ROOTLINE_BINARY_DIR:?}/rootline"
artifacts="${ROOTLINE_ARTIFACTS:-${ROOTLINE_BINARY_DIR}/artifacts}"
mkdir -p "$artifacts"
export ROOTLINE_E2E_BINARY="$binary" ROOTLINE_E2E_SHOT="$artifacts/rootline-window.png"
unset QT_QPA_PLATFORM

timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c '
    "$ROOTLINE_E2E_BINARY" & pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Rootline\$" | head -n 1)
    sleep 1
    import -window root "$ROOTLINE_E2E_SHOT"

    # No window manager: the frame is the window itself, 522 x 653 at 167, 57.
    geometry=$(xdotool getwindowgeometry "$window" | tr -s " " | tr "\n" " ")
    echo "window: $geometry"
    [[ "$geometry" == *"Position: 167,57"* && "$geometry" == *"Geometry: 522x653"* ]] ||
        { echo "window not placed for a 1024 x 768 screen"; kill $pid; exit 1; }

    # The left end of the tool strip holds drive pictures and letters, not
    # just the panel face.
    colours=$(convert "$ROOTLINE_E2E_SHOT" -crop 90x30+170+80 +repage -unique-colors \
              -format "%w" info:)
    echo "colours in the drive bar: $colours"
    [ "$colours" -ge 4 ] || { echo "no drive buttons in the tool strip"; kill $pid; exit 1; }

    xdotool windowfocus --sync "$window"
    xdotool key --window "$window" alt+f
    sleep 0.5
    xdotool key x
    status=0
    timeout 10 tail --pid=$pid -f /dev/null || { echo "still running after File/Exit"; kill $pid; exit 1; }
    wait $pid || status=$?
    echo "exit status: $status"
    [ "$status" -eq 0 ]
'
