#!/usr/bin/env bash
# MORVANTE in a real window on a 160x100 view: after the picture is complete, g and p save the
# screen; both files decode to the same indices and palette, and the window shows exactly the
# PCX file's indices in its palette. Escape ends with the exit report and status 1.
. "$(dirname "$0")/common.sh"
morvante=$1
view=(-0.75 0 1.5 1.125 160 100)

launch out.txt "$morvante" 256 "${view[@]}"
win=$(window_of '^MORVANTE') || die "no MORVANTE window"
wait_title "$win" "MORVANTE - complete" 120 || die "picture not completed"

# Keys are handled in order, so the crosshair that the arrow key shows means both saves are
# done. It starts at column maxx/2 and row maxy/2 - 1.
send_keys "$win" g p Right
eventually "the window shows MORVANTE.PCX under the crosshair" 30 \
  shows "$win" 320x200 MORVANTE.PCX --crosshair 80,49,160,100

# The GIF: logical screen of the mode, image of the picture's size at the corner. The PCX: the
# whole screen of the mode. Both hold the DAC's 6-bit values times 4.
check header MORVANTE.GIF "screen 320x200 image 160x100 at 0,0" --dac
check header MORVANTE.PCX "size 320x200 res 320x200" --dac
check same MORVANTE.GIF MORVANTE.PCX 160x100 --palette equal
# Main cardioid (c = -0.375) and period-2 disc (c = -1.05) on the real axis in period colours;
# the bottom row is never drawn.
check index MORVANTE.GIF 100,48=235 64,48=218 0,99=0 159,99=0

# Space leaves cursor mode; Escape reports the last point found periodic.
send_keys "$win" space Escape
expect_exit "$pid" 1 30
period=$(reported_period out.txt)
[ -n "$period" ] || die "no period in the report"
pixel=$(check last-periodic MORVANTE.GIF 160 99 "$period") || die "$pixel"
read -r x y <<<"$pixel"
mapfile -t point < <(check point "${view[@]}" "$x" "$y")
expect_report out.txt MORVANTE 0.13 "MORVANTE 8640 -0.7835 0.1455 0.008 0.006 320 240 0.75" \
  "$period" "${point[@]}"
echo "morvante saves: passed"
