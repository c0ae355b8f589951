#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Rootline need.
# Only what is missing is installed, so a second run does nothing.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libxcb1-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation
    xvfb xauth x11-utils xdotool xclip imagemagick openbox
    python3
    clang libclang-rt-14-dev
    hyperfine gdu ncdu time fio
    zlib1g-dev libzstd-dev zstd
    desktop-file-utils trash-cli
    lintian groff-base mandoc man-db
    dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
)

missing=()
for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
