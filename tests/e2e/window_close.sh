#!/usr/bin/env bash
# The close button of a real window (the WM_DELETE_WINDOW message a window manager sends):
# MORVANTE ends at once with the exit report Escape gives, also in cursor mode and in the
# ten-second pause; while drawing it ends with a report too. ZELV ends as Enter ends it. When
# the display goes away, MORVANTE ends as at the close button.
. "$(dirname "$0")/common.sh"
morvante=$1 zelv=$2 wm_close=$3
view=(64 -0.75 0 1.5 1.125 320 200)

# Starts MORVANTE on the small view; sets $win once the picture is complete.
start_complete() {
  launch out.txt "$morvante" "${view[@]}"
  win=$(window_of '^MORVANTE') || die "no MORVANTE window"
  wait_title "$win" "MORVANTE - complete" 120 || die "picture not completed"
}

# The report Escape gives after drawing: the reference for the closes below.
start_complete
send_keys "$win" g
eventually "MORVANTE.GIF is saved" 30 test -s MORVANTE.GIF
send_keys "$win" Escape
expect_exit "$pid" 1 30
mv out.txt escape.txt

# Closes window $win of process $pid; it must end within $1 seconds with status 1 and the
# report of escape.txt.
close_like_escape() {
  "$wm_close" "$win" || die "cannot send the close message"
  expect_exit "$pid" 1 "$1"
  cmp -s out.txt escape.txt || { diff escape.txt out.txt; die "report differs from Escape's"; }
}

start_complete
close_like_escape 10
echo "closed when complete"

start_complete
send_keys "$win" Right  # enters cursor mode; the crosshair stays where it starts
eventually "the crosshair shows" 30 shows "$win" 320x200 MORVANTE.GIF --crosshair "160,99,320,200"
close_like_escape 10
echo "closed in cursor mode"

# The pause lasts ten seconds; the close ends it long before.
start_complete
send_keys "$win" s
sleep 1
close_like_escape 5
echo "closed in the pause"

# While drawing a view that takes minutes (2^31 - 1 iterations near the boundary): the report
# comes at once, with the point of a pixel.
launch out.txt "$morvante" 2147483647 -0.7435 0.1314 0.002 0.0015 640 480
win=$(window_of '^MORVANTE') || die "no MORVANTE window"
eventually "drawing under way" 60 bash -c "xdotool getwindowname $win | grep -q '% drawn'"
"$wm_close" "$win"
expect_exit "$pid" 1 10
expect_lines out.txt "Thank you for using MORVANTE version 0.13" "Cursor or Last point evaluated:"
grep -qx 'Cr:-0\.74[0-9]*' out.txt || die "no point of the view in the report"
echo "closed while drawing"

# ZELV: as Enter, status 0 and nothing more printed.
"$PY" -c 'from PIL import Image; i = Image.new("P", (64, 40), 3); i.putpalette(list(range(256)) * 3); i.save("PIC.GIF", optimize=False, interlace=False)'
launch out.txt "$zelv" PIC.GIF
win=$(window_of '^ZELV$') || die "no ZELV window"
eventually "the window shows PIC.GIF" 30 shows "$win" 320x200 PIC.GIF
"$wm_close" "$win"
expect_exit "$pid" 0 10
[ "$(cat out.txt)" = "$(printf 'ZELV - 256 color PCX/GIF File Display Program. Ver: 1.0\nPress the <Enter> key to terminate display\n\n')" ] ||
  die "zelv printed more than at Enter"
echo "ZELV closed as at Enter"

# The display going away (a dropped remote session): MORVANTE ends as at its close button, with
# the line of the zoomed view and the exit report, instead of Xlib's one-line complaint.
launch out.txt "$morvante" 2147483647 -0.7435 0.1314 0.002 0.0015 320 200
win=$(window_of '^MORVANTE') || die "no MORVANTE window"
mouse_on "$win" 320x200 100 30 5
eventually "the zoomed view drawn" 30 bash -c "xdotool getwindowname $win | grep -q '^MORVANTE x2^-1 - '"
kill "$XVFB_PID"
expect_exit "$pid" 1 10
expect_lines out.txt "Thank you for using MORVANTE version 0.13" "Cursor or Last point evaluated:"
again=$(grep -c '^To draw this view again: morvante 2147483647 .* 0.004 0.003 320 200 0.75$' out.txt.err)
[ "$again" = 2 ] || die "the view's line, as it started and at the end: $(cat out.txt.err)"
grep -q XIO out.txt.err && die "Xlib's complaint: $(cat out.txt.err)"
echo "window close: passed"
