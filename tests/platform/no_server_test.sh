#!/usr/bin/env bash
# A display that names no running X server: the start is tried again for about a second, then
# the reason is SDL's own with the display named; nothing appears on standard error (no other
# video driver is tried), and the explorer ends through its exit report with status 1.
set -euo pipefail
morvante=$1
number=2999
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$number" "$morvante" >"$out" 2>"$err" </dev/null ||
  status=$?
[ "$status" -eq 1 ] || { echo "status $status, expected 1"; exit 1; }
expected="Graphics error: cannot open a graphics window (x11 not available on display :$number)"
[ "$(head -n1 "$out")" = "$expected" ] || { echo "first line:"; head -n1 "$out"; exit 1; }
grep -qxF "Cursor or Last point evaluated:" "$out" || { echo "no exit report"; exit 1; }
[ ! -s "$err" ] || { echo "standard error:"; cat "$err"; exit 1; }
echo "no server: passed"
