#!/usr/bin/env bash
# Installs every build and test dependency from Debian 12 packages, when missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    clang libclang-rt-14-dev llvm clang-format
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libcurl4-openssl-dev libssl-dev
    libopus-dev libkissfft-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    librubberband-dev libsoundtouch-dev
    espeak-ng flite festival festvox-us-slt-hts opus-tools xvfb xauth python3 xdotool imagemagick jackd2
    pocketsphinx pocketsphinx-en-us python3-pocketsphinx
    fonts-inter fonts-wqy-microhei
    # Ardour 7: its headless Lua session and VST3 scanner load the plug-in in the tests.
    ardour
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
