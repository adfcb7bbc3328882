#!/usr/bin/env bash
# MORVANTE's cursor in a real window, default view: the first arrow key enters cursor mode,
# the keys move the crosshair (seen on the screen), and Enter reports the point of the pixel
# under the crossing, at full long-double precision, then ends with status 1.
. "$(dirname "$0")/common.sh"
morvante=$1
view=(-0.75 0 1.5 1.125 320 200)
try="MORVANTE 8640 -0.7835 0.1455 0.008 0.006 320 240 0.75"

# Runs the default view, saves the finished picture as a reference (first run only), types the
# keys $3.., waits for the crosshair at column $1 and row $2, presses Enter, checks the report.
cursor_run() {
  local column=$1 row=$2
  shift 2
  rm -f out.txt
  launch out.txt "$morvante"
  win=$(window_of '^MORVANTE') || die "no MORVANTE window"
  wait_title "$win" "MORVANTE - complete" 120 || die "picture not completed"
  [ -e MORVANTE.GIF ] || send_keys "$win" g
  send_keys "$win" "$@"
  eventually "the crosshair shows at column $column, row $row" 30 \
    shows "$win" 320x200 MORVANTE.GIF --crosshair "$column,$row,320,200"
  send_keys "$win" Return
  expect_exit "$pid" 1 30
  local period
  period=$(reported_period out.txt)
  [ -n "$period" ] || die "no period in the report"
  mapfile -t point < <(check point "${view[@]}" "$column" "$row")
  expect_report out.txt MORVANTE 0.13 "$try" "$period" "${point[@]}"
}

# The crosshair starts at column 160, row 99; Right enters cursor mode, then moves it twice.
cursor_run 162 99 Right Right Right
grep -qxF "Cr:-0.7312500000000000000" out.txt || die "Cr of column 162"
grep -qxF "Ci:-0.0112500000000000000" out.txt || die "Ci of row 99"

# End, Ctrl+Left, PgUp and two Down steps; the point needs the 64-bit significand.
cursor_run 303 2 Left End ctrl+Left Prior Down Down
grep -qxF "Ci:1.0799999999999999999" out.txt || die "Ci of row 2"
echo "morvante cursor: passed"
