#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the suite (production code with
# warnings as errors), runs every test; then builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the library and program tests again, and runs the
# explorers' tests (engine and look-ahead) under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
jobs=$(nproc)

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

BUILD_DIR=build scripts/build.sh -DWERROR=ON
(cd build && ctest --output-on-failure -j"$jobs" --timeout 900) | tee "$logs/tests.log"

BUILD_DIR=build-asan scripts/build.sh -DSANITIZE=ON -DBUILD_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs" --timeout 1800 \
  -LE no_sanitize) | tee "$logs/sanitized.log"

# The engine and its worker threads under ThreadSanitizer: any report fails the run (a report
# in a program run by a test changes its exit status).
cmake -S . -B build-tsan -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE_THREAD=ON \
  -DBUILD_BENCH=OFF >/dev/null
tsan_tests=(tests/explorer/explorer_tests tests/multiprec/veldrine_tests tests/period4/pelskaro_tests)
cmake --build build-tsan -j"$jobs" --target "${tsan_tests[@]##*/}"
for t in "${tsan_tests[@]}"; do
  TSAN_OPTIONS="halt_on_error=1" "build-tsan/$t" --gtest_brief=1
done

# Every fuzz target for about a minute with clang's libFuzzer; any finding fails.
if command -v clang++ >/dev/null 2>&1; then
  scripts/fuzz.sh --smoke
fi

# One closing line for both test runs (ctest has stopped the script already on a failure).
passed=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$logs"/*.log |
  awk '{ n += $1 } END { print n + 0 }')
echo "ctest: $passed passed, 0 failed"
