#!/usr/bin/env bash
# Builds the plug-in in Release and installs both formats where Linux hosts look for plug-ins
# (VST3 in ~/.vst3, VST2 in ~/.vst), replacing any earlier copy.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/dependencies.sh

export CCACHE_SLOPPINESS=time_macros

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTESSARINE_BUILD_TESTS=OFF -DTESSARINE_BUILD_BENCHMARKS=OFF
cmake --build build-release --parallel "$(nproc)"

vst3_dir="${HOME}/.vst3"
mkdir -p "$vst3_dir"
rm -rf "$vst3_dir/Tessarine.vst3"
cp -r build-release/Tessarine_artefacts/Release/VST3/Tessarine.vst3 "$vst3_dir/"
echo "Installed VST3: $vst3_dir/Tessarine.vst3"

# Removed before copying, so a host that still has the old file loaded keeps its own copy intact.
vst2_dir="${HOME}/.vst"
mkdir -p "$vst2_dir"
rm -f "$vst2_dir/Tessarine.so"
cp build-release/Tessarine_artefacts/Release/VST/libTessarine.so "$vst2_dir/Tessarine.so"
echo "Installed VST2: $vst2_dir/Tessarine.so"
