#!/usr/bin/env bash
# The demo in a real window: keys typed with xdotool reach getch with their PC codes, and the
# window shows the default palette's colours.
. "$(dirname "$0")/demo_window.sh"

# Colour 15 (white) fills block 15 of the first row; colour 4 (red) block 4.
eval "$(xdotool getwindowgeometry --shell "$win")"
scale=$((WIDTH / 320))
check() {  # column row expected
  got=$(pixel_at $((X + ($1) * scale)) $((Y + ($2) * scale)))
  [ "$got" = "$3" ] || { echo "pixel ($1,$2): got $got, expected $3"; exit 1; }
}
check $((15 * 20 + 10)) 6 255,255,255
check $((4 * 20 + 10)) 6 170,0,0
check $((1 * 20 + 10)) 18 20,20,20     # colour 17, the first grey above black

send_keys "$win" a
wait_line "$out" "key 97"
send_keys "$win" shift+a
wait_line "$out" "key 65"
send_keys "$win" Up
wait_line "$out" "key 72"
send_keys "$win" ctrl+Left
wait_line "$out" "key 115"
send_keys "$win" KP_Home
wait_line "$out" "key 71"
send_keys "$win" Escape
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "demo ended with status $status"; exit 1; }
echo "window test passed"
