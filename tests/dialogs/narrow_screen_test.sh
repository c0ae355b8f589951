#!/usr/bin/env bash
# Runs the Set Colors dialog's narrow-screen test on an offscreen screen 640
# pixels wide, which the dialog at its designed place overhangs.
set -euo pipefail

program="${ROOTLINE_BINARY_DIR:?}/tests/test_dialogs"
config="$(mktemp --suffix=.json)"
trap 'rm -f "$config"' EXIT
cat >"$config" <<'JSON'
{"screens": [{"name": "narrow", "x": 0, "y": 0, "width": 640, "height": 480}]}
JSON

output="$(QT_QPA_PLATFORM="offscreen:configfile=$config" \
    "$program" --gtest_filter='*NarrowScreen*' 2>&1)" || { echo "$output"; exit 1; }
echo "$output"
# A filter that matched nothing, or a test that skipped, proves nothing.
if ! grep -Eq "PASSED.*[1-9][0-9]* tests?" <<<"$output" || grep -q "SKIPPED" <<<"$output"; then
    echo "the narrow-screen test did not run"
    exit 1
fi
