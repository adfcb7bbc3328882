#!/usr/bin/env bash
# PELSKARO in a real window on its Try view: the period-4 component fills the middle of the
# screen in colour 184; g and p save nothing; Escape after completion reports period 4 at a
# pixel drawn in that colour, and the program ends with status 1.
. "$(dirname "$0")/common.sh"
pelskaro=$1
morvante=$2
view=(-0.1565201668 1.0322471089 0.032 0.024 320 240)
try="PELSKARO 128 -0.1565201668 1.0322471089 0.032 0.024 320 240 0.75"

# The explorers share one palette: take it from a GIF that MORVANTE saves at the same BRIGHT.
mkdir palette
cd palette
launch out.txt "$morvante" 1 -0.75 0 1.5 1.125 8 8 0.75
cd ..
win=$(window_of '^MORVANTE') || die "no MORVANTE window"
wait_title "$win" "MORVANTE - complete" 60 || die "palette picture not completed"
send_keys "$win" g Escape
expect_exit "$pid" 1 30
palette=palette/MORVANTE.GIF

launch out.txt "$pelskaro" 128 "${view[@]}" 0.75
win=$(window_of '^PELSKARO') || die "no PELSKARO window"
wait_title "$win" "PELSKARO - complete" 120 || die "picture not completed"
# A 320x240 picture opens the 640x400 mode; the centre of the view is pixel (160, 118).
eventually "the centre of the view shows colour 184" 30 \
  shows_colours "$win" 640x400 "$palette" 160,118=184
send_keys "$win" g p Escape
expect_exit "$pid" 1 30
saved=$(find . -maxdepth 1 \( -iname '*.gif' -o -iname '*.pcx' \))
[ -z "$saved" ] || die "g or p saved a file: $saved"

period=$(reported_period out.txt)
[ "$period" = 4 ] || die "last period found: '$period', expected 4"
mapfile -t point < <(grep -E '^C[ri]:' out.txt)
[ "${#point[@]}" = 2 ] || die "no point in the report"
expect_report out.txt PELSKARO 0.13 "$try" 4 "${point[@]}"
# The point reported is the last periodic one: a pixel of the view drawn in colour 184.
pixel=$(check pixel-of "${view[@]}" "${point[@]}") || die "$pixel"
read -r x y <<<"$pixel"
check colour "$palette" shot.png "$x,$y=184"
echo "pelskaro try view: passed"
