#!/usr/bin/env bash
# Builds everything (plug-in, tests, host check, benchmarks) and runs every test headless, then fuzzes
# the saved-state reader for a minute and checks a Debug build of the editor for leaks.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/dependencies.sh

export CCACHE_SLOPPINESS=time_macros
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs"

xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build --output-on-failure --parallel "$jobs"

bash tools/fuzz.sh 60

bash tools/leakcheck.sh
