#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when any is missing
# (or always, with --always). Run as root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkgconf ccache
    juce-modules-source fst-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxrender-dev
    libfreetype-dev libasound2-dev libgl-dev libglx-dev libgl1-mesa-dri
    libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libbenchmark-dev libfftw3-dev
    xvfb xauth
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ "${#missing[@]}" -gt 0 ] || [ "${1:-}" = "--always" ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${packages[@]}"
fi
