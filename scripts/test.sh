#!/usr/bin/env bash
# Installs what is missing, builds the suite, runs every test; then builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the library and program tests again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

BUILD_DIR=build scripts/build.sh
(cd build && ctest --output-on-failure -j"$jobs" --timeout 900) | tee "$logs/tests.log"

BUILD_DIR=build-asan scripts/build.sh -DSANITIZE=ON -DBUILD_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs" --timeout 1800 \
  -LE no_sanitize) | tee "$logs/sanitized.log"

# Every fuzz target for about a minute with clang's libFuzzer; any finding fails.
if command -v clang++ >/dev/null 2>&1; then
  scripts/fuzz.sh --smoke
fi

# One closing line for both test runs (ctest has stopped the script already on a failure).
passed=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$logs"/*.log |
  awk '{ n += $1 } END { print n + 0 }')
echo "ctest: $passed passed, 0 failed"
