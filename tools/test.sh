#!/usr/bin/env bash
# Builds everything (plug-in, tests, host check, benchmarks), fuzzes the saved-state reader for a
# minute, checks a Debug build of the editor for leaks, runs the tests in which threads meet under
# ThreadSanitizer, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/dependencies.sh

export CCACHE_SLOPPINESS=time_macros
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs"

bash tools/fuzz.sh 60

bash tools/leakcheck.sh

bash tools/tsan.sh

# Last, so the test runner's summary closes the output.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build --output-on-failure --parallel "$jobs"
