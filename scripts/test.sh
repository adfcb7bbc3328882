#!/usr/bin/env bash
# Installs what is missing, builds the suite, runs every test; then builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the library and program tests again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

BUILD_DIR=build scripts/build.sh
(cd build && ctest --output-on-failure -j"$jobs" --timeout 900)

BUILD_DIR=build-asan scripts/build.sh -DSANITIZE=ON -DBUILD_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs" --timeout 1800 -LE no_sanitize)

# Every fuzz target for about a minute with clang's libFuzzer; any finding fails.
if command -v clang++ >/dev/null 2>&1; then
  scripts/fuzz.sh --smoke
fi
