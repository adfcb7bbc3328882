#!/usr/bin/env bash
# Fails when a C++ file of the project is not as the project's .clang-format writes it, and
# shows the difference.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${files[@]}" 2>/dev/null; then
  for f in "${files[@]}"; do
    clang-format "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - || true
  done
  echo "clang-format: the files above are not formatted (run clang-format -i on them)"
  exit 1
fi
echo "clang-format: every file formatted"
