#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, only when some are missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n gettext
    qt6-networkauth-dev qt6-webengine-dev qt6-svg-dev qt6-image-formats-plugins libqt6opengl6-dev libgl-dev
    libarchive-dev zlib1g-dev libtomlplusplus-dev libcmark-dev libqrencode-dev libssl-dev libfontconfig-dev libxml2-dev
    openjdk-17-jdk-headless desktop-file-utils zbar-tools xvfb xauth libgl1-mesa-dri
    # The baselines some benchmarks measure against.
    libarchive-tools zip curl
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
