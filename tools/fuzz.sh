#!/usr/bin/env bash
# Fuzzes the saved-state reader (setStateInformation) for the given number of seconds (default 60):
# builds fuzz/ with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in fuzz-build/,
# seeds it with current and earlier-version blocks and fails on any finding.
# A finding is written to fuzz-build/findings/; replay it with
#   fuzz-build/TessarineStateFuzzer_artefacts/RelWithDebInfo/TessarineStateFuzzer <file>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
jobs="${JOBS:-$(nproc)}"

export CCACHE_SLOPPINESS=time_macros

cmake -S fuzz -B fuzz-build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build fuzz-build --parallel "$jobs"

fuzzer=fuzz-build/TessarineStateFuzzer_artefacts/RelWithDebInfo/TessarineStateFuzzer

rm -rf fuzz-build/seeds
mkdir -p fuzz-build/corpus fuzz-build/findings
TESSARINE_FUZZ_WRITE_SEEDS=fuzz-build/seeds "$fuzzer"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

"$fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=30 -rss_limit_mb=4096 \
          -dict=fuzz/state.dict -artifact_prefix=fuzz-build/findings/ -print_final_stats=1 \
          fuzz-build/corpus fuzz-build/seeds
