#!/usr/bin/env bash
# Alt with a letter in a real window reaches getch as a PC keyboard gives it, 0 then the
# letter key's scan code, without the letter itself; the close button ends the demo (status 0).
. "$(dirname "$0")/demo_window.sh"
wm_close=$2

send_keys "$win" alt+g
send_keys "$win" x
wait_line "$out" "key 120"
send_keys "$win" alt+q alt+m
send_keys "$win" shift+alt+p
send_keys "$win" y
wait_line "$out" "key 121"
expected=$(echo ready; printf 'key %s\n' 0 34 120 0 16 0 50 0 25 121)
[ "$(cat "$out")" = "$expected" ] || { echo "keys seen:"; cat "$out"; exit 1; }

"$wm_close" "$win"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "demo ended with status $status after the close button"; exit 1; }
echo "window Alt keys passed"
