#!/usr/bin/env bash
# Builds the test runners with ThreadSanitizer (clang) in build-tsan/ and runs the tests in which more
# than one thread meets: the audio thread, the message thread, the OpenGL render thread and the host's
# other threads. Fails on any report outside tools/tsan.supp (the framework's and Mesa's own, each with
# its reason).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${JOBS:-$(nproc)}"
export CCACHE_SLOPPINESS=time_macros

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
      -DTESSARINE_BUILD_BENCHMARKS=OFF -DTESSARINE_UNINSTRUMENTED_GRAPHICS=ON
cmake --build build-tsan --parallel "$jobs" --target TessarineTests TessarineEngineTests TessarineWindowTests

export TSAN_OPTIONS="suppressions=$PWD/tools/tsan.supp halt_on_error=1 second_deadlock_stack=1 history_size=4"

# The suites in which threads meet: the display frames between the engine and the render thread, zone
# edits and restores from other threads while audio runs, the OpenGL display, the editor with audio
# running, the Lock rule under automation from another thread, the real windows and the stress test of
# every thread at once. The hundred open-and-close cycles are the leak check's; the stress test covers
# what they do here.
threaded='^(Engine\.DisplayFrames|DispatchFixture|ZoneGeometryFixture|RestoreWithEditor|DisplayRender|EditorTest|LockCouplingTest|Window)\.'

xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" -R "${TSAN_TESTS:-$threaded}" -E 'HundredTimes|^Layers\.|_NOT_BUILT$'
