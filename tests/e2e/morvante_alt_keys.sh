#!/usr/bin/env bash
# Alt+letter in MORVANTE's window is an extended key (0, then the letter key's scan code): it
# enters cursor mode, and Alt+G and Alt+P save nothing.
. "$(dirname "$0")/common.sh"
morvante=$1

launch out.txt "$morvante" 64 -0.75 0 1.5 1.125 320 200
win=$(window_of '^MORVANTE') || die "no MORVANTE window"
wait_title "$win" "MORVANTE - complete" 120 || die "picture not completed"
send_keys "$win" g
eventually "MORVANTE.GIF is saved" 30 test -s MORVANTE.GIF
mv MORVANTE.GIF picture.gif

send_keys "$win" alt+g
eventually "the crosshair shows" 30 shows "$win" 320x200 picture.gif --crosshair "160,99,320,200"
send_keys "$win" alt+p Right  # ignored in cursor mode, then one step right
eventually "the crosshair moves" 30 shows "$win" 320x200 picture.gif --crosshair "161,99,320,200"
send_keys "$win" Return
expect_exit "$pid" 1 30
[ ! -e MORVANTE.GIF ] && [ ! -e MORVANTE.PCX ] || die "Alt+G or Alt+P saved a file"
grep -qxF "Cr:-0.7406250000000000000" out.txt || die "Cr of column 161"
echo "morvante alt keys: passed"
