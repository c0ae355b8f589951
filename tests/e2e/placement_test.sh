#!/usr/bin/env bash
# The main window and the dialogs under a real window manager (openbox) on
# virtual X screens of 640 x 480 and 1024 x 768: on every start the window's
# frame, as the X server and the window manager tell it, stands at its place
# for the screen and inside it; then each dialog on its first showing and a
# second one (FramedDialogs in test_dialogs).
set -euo pipefail

for tool in xvfb-run openbox xdotool xwininfo xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done

export ROOTLINE_E2E_BINARY="${ROOTLINE_BINARY_DIR:?}/rootline"
export ROOTLINE_E2E_DIALOGS="${ROOTLINE_BINARY_DIR}/tests/test_dialogs"
export ROOTLINE_E2E_STARTS=4
unset QT_QPA_PLATFORM
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home"

# screen -> the main window's frame "LEFT TOP WIDTH HEIGHT"
declare -A places=(["640x480"]="98 24 346 432" ["1024x768"]="167 57 522 653")

for screen in 640x480 1024x768; do
    echo "== screen $screen"
    ROOTLINE_E2E_SCREEN="$screen" ROOTLINE_E2E_PLACE="${places[$screen]}" \
        timeout 120 xvfb-run -a -s "-screen 0 ${screen}x24" bash -euo pipefail -c '
        openbox >/dev/null 2>&1 & wm=$!
        for _ in $(seq 50); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
            sleep 0.1
        done
        width=${ROOTLINE_E2E_SCREEN%x*} height=${ROOTLINE_E2E_SCREEN#*x}

        # The frame of a client window: its own geometry and the extents of
        # what the window manager put around it.
        frame_of() {
            local info x y w h extents l r t b
            info=$(xwininfo -id "$1")
            x=$(sed -n "s/.*Absolute upper-left X: *//p" <<<"$info")
            y=$(sed -n "s/.*Absolute upper-left Y: *//p" <<<"$info")
            w=$(sed -n "s/^ *Width: *//p" <<<"$info")
            h=$(sed -n "s/^ *Height: *//p" <<<"$info")
            extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n "s/.*= //p" | tr -d " ")
            IFS=, read -r l r t b <<<"${extents:-0,0,0,0}"
            [ "$t" -gt 0 ] || { echo "no frame"; return; }
            echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
        }

        failures=0
        for start in $(seq "$ROOTLINE_E2E_STARTS"); do
            "$ROOTLINE_E2E_BINARY" >/dev/null 2>&1 & pid=$!
            window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Rootline\$" | head -n 1) ||
                { echo "start $start: no window"; kill $pid; exit 1; }
            sleep 1.5
            frame=$(frame_of "$window")
            kill $pid; wait $pid 2>/dev/null || true
            read -r left top w h <<<"$frame"
            inside=no
            if [ "$frame" != "no frame" ] && [ "$left" -ge 0 ] && [ "$top" -ge 0 ] &&
                [ $((left + w)) -le "$width" ] && [ $((top + h)) -le "$height" ]; then
                inside=yes
            fi
            echo "start $start: frame $frame, inside the screen: $inside"
            if [ "$inside" != yes ] || [ "$frame" != "$ROOTLINE_E2E_PLACE" ]; then
                echo "FAIL: the frame should be $ROOTLINE_E2E_PLACE"
                failures=$((failures + 1))
            fi
        done

        output=$(QT_QPA_PLATFORM=xcb ROOTLINE_WINDOW_MANAGER=openbox \
            "$ROOTLINE_E2E_DIALOGS" --gtest_filter="*UnderAWindowManager*" 2>&1) ||
            { echo "$output"; failures=$((failures + 1)); }
        grep -E "^\[ +(OK|FAILED|SKIPPED) +\]" <<<"$output" || true
        if ! grep -Eq "PASSED.*[1-9][0-9]* tests?" <<<"$output" || grep -q "SKIPPED" <<<"$output"; then
            echo "FAIL: the dialogs under a window manager did not all run and pass"
            failures=$((failures + 1))
        fi
        kill $wm
        [ "$failures" -eq 0 ]
    '
done
