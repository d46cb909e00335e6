#!/usr/bin/env bash
# Opens and closes the editor a hundred times while audio runs, in a Debug build, and fails on any
# object JUCE's leak detector reports or any JUCE assertion.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_SLOPPINESS=time_macros

cmake -S . -B build-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSARINE_BUILD_BENCHMARKS=OFF
cmake --build build-debug --parallel "$(nproc)" --target TessarineWindowTests

log=build-debug/leakcheck.log
xvfb-run -a -s "-screen 0 1280x1024x24" \
    build-debug/tests/editor/window/TessarineWindowTests --gtest_filter='*HundredTimes*' > "$log" 2>&1 \
    || { cat "$log"; exit 1; }

if grep -E "Leaked objects detected|JUCE Assertion failure" "$log"; then
    echo "leak check: the Debug build reported the lines above"
    exit 1
fi

echo "leak check: no leaked objects and no assertion in 100 editor open/close cycles"
