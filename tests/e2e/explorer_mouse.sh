#!/usr/bin/env bash
# Exploring with the mouse in real windows: a click and Enter report the clicked pixel's point;
# wheel zooms in and out in MORVANTE redraw exactly the picture of the view the program prints
# at its end, and save it; a right click returns to the first view; a zoom during a slow
# drawing is taken at once; a zoom in past long double hands the view to VELDRINE, whose
# window shows what VELDRINE draws for the printed view; VELDRINE zooms on its own at 1e-45 and
# hands a zoom past what 240 bits draw faithfully to FATHOM, whose window shows what FATHOM
# draws for the printed view.
. "$(dirname "$0")/common.sh"
morvante=$1
veldrine=$2
fathom=$3
try="MORVANTE 8640 -0.7835 0.1455 0.008 0.006 320 240 0.75"

# The arguments of the last line "To draw this view again: PROGRAM ..." in file $1, program
# first.
again_line() {
  sed -n 's/^To draw this view again: //p' "$1" | tail -n 1
}

# Starts program $2.. with stdout to $1, waits for its window to complete; sets $win.
complete_window() {
  local out=$1 name
  shift
  name=$(basename "$1" | tr '[:lower:]' '[:upper:]')
  launch "$out" "$@"
  win=$(window_of "^$name") || die "no $name window"
  wait_title "$win" "$name - complete" 120 || die "$name picture not completed"
}

# Saves the screen of window $win with g as file $1 ($2: the program's upper-case name), once
# the title is $3; a save during drawing would hold a partial picture.
save_as() {
  wait_title "$win" "$3" 120 || die "title never became '$3'"
  send_keys "$win" g
  eventually "$2.GIF is written" 30 check complete "$2.GIF"
  mv "$2.GIF" "$1"
}

# Checks that program $1 (upper-case name $2) run on the view of the command line $5.. draws
# what picture file $3 of size $4 holds, and prints no command of its own for that view.
drawn_by_command_line() {
  local program=$1 name=$2 file=$3 size=$4
  shift 4
  launch direct.txt "$program" "$@"
  win=$(window_of "^$name") || die "no $name window"
  save_as direct.gif "$name" "$name - complete"
  check same "$file" direct.gif "$size" || die "$file is not the picture of its view $*"
  send_keys "$win" Escape
  expect_exit "$pid" 1 30
  [ ! -s direct.txt.err ] || die "the command line's own view printed again"
}

# 1. A click enters cursor mode on the clicked pixel; Enter reports its point.
view=(-0.75 0 1.5 1.125 160 100)
complete_window out.txt "$morvante" 256 "${view[@]}"
send_keys "$win" g
eventually "the screen is saved" 30 check complete MORVANTE.GIF
mouse_on "$win" 320x200 30 70 1
mapfile -t point < <(check point "${view[@]}" 30 70)
eventually "the crosshair shows on the clicked pixel" 30 \
  shows "$win" 320x200 MORVANTE.GIF --crosshair 30,70,160,100
send_keys "$win" Return
expect_exit "$pid" 1 30
expect_report out.txt MORVANTE 0.13 "$try" "$(reported_period out.txt)" "${point[@]}"
[ ! -s out.txt.err ] || die "a line on standard error for an unchanged view"
rm -f MORVANTE.GIF

# 2. Wheel in, then out somewhere else; then a right click goes back one view and another to
# the first one.
complete_window out.txt "$morvante" 256 "${view[@]}"
save_as first.gif MORVANTE "MORVANTE - complete"
mouse_on "$win" 320x200 100 30 4
save_as in.gif MORVANTE "MORVANTE x2 - complete"
eventually "the window shows the zoomed picture" 30 shows "$win" 320x200 in.gif
mouse_on "$win" 320x200 20 80 5
save_as out.gif MORVANTE "MORVANTE x1 - complete"
send_keys "$win" Escape
expect_exit "$pid" 1 30
read -r -a zoomed < <(again_line out.txt.err)
[ "${zoomed[0]}" = morvante ] || die "no command line for the view: $(cat out.txt.err)"
expect_lines out.txt "Thank you for using MORVANTE version 0.13"

drawn_by_command_line "$morvante" MORVANTE out.gif 160x100 "${zoomed[@]:1}"

complete_window out.txt "$morvante" 256 "${view[@]}"
mouse_on "$win" 320x200 100 30 4
wait_title "$win" "MORVANTE x2 - complete" 120 || die "no zoom"
mouse_on "$win" 320x200 20 80 4
wait_title "$win" "MORVANTE x4 - complete" 120 || die "no second zoom"
mouse_on "$win" 320x200 5 5 3
save_as back.gif MORVANTE "MORVANTE x2 - complete"
check same back.gif in.gif 160x100 || die "one view back is not the first zoom"
mouse_on "$win" 320x200 5 5 3
save_as back2.gif MORVANTE "MORVANTE - complete"
check same back2.gif first.gif 160x100 || die "the first view is not drawn again"
mouse_on "$win" 320x200 5 5 3 # nothing: this is the first view
send_keys "$win" Escape
expect_exit "$pid" 1 30
# Four views on the trail (two zooms, two steps back), none at the end at the first view.
[ "$(wc -l < out.txt.err)" = 4 ] || die "the trail: $(cat out.txt.err)"
tail -n 4 state/mandelsuite/views | cmp -s - <(sed 's/^To draw this view again: //' out.txt.err) ||
  die "the history: $(cat state/mandelsuite/views)"

# 3. A zoom while every pixel takes seconds (orbits in the neck at -0.75 + 1e-8 i escape
# after some 3e8 steps) is taken at once, and so is Escape afterwards.
launch out.txt "$morvante" 2147483647 -0.75 1e-8 2e-17 1e-9 64 48
win=$(window_of '^MORVANTE') || die "no MORVANTE window"
wait_title "$win" "MORVANTE - 0% drawn" 30 || die "the slow picture did not start"
mouse_on "$win" 320x200 32 20 5
wait_title "$win" "MORVANTE x2^-1 - 0% drawn" 20 || die "the zoom waited"
send_keys "$win" Escape
expect_exit "$pid" 1 30
read -r -a slow < <(again_line out.txt.err)
[ "${slow[4]} ${slow[5]}" = "4e-17 2e-09" ] || die "zoomed view ${slow[*]}"

# 4. A zoom in on a view 1e-17 wide hands it over to VELDRINE, found in the build tree.
deep=(-0.743643887037158704752191506114774 0.131825904205311970493132056385139 5e-18 5e-18 64 48)
complete_window out.txt "$morvante" 500 "${deep[@]}"
mouse_on "$win" 320x200 10 40 4
win=$(window_of '^VELDRINE') || die "no VELDRINE window after the hand-over"
save_as handed.gif VELDRINE "VELDRINE x2 - complete"
read -r -a handed < <(again_line out.txt.err)
[ "${handed[0]}" = veldrine ] || die "no veldrine command: $(cat out.txt.err)"
expect_lines out.txt.err "morvante: going on in veldrine at x2"
send_keys "$win" Escape
expect_exit "$pid" 1 30
expect_lines out.txt "Thank you for using VELDRINE version 0.12"

drawn_by_command_line "$veldrine" VELDRINE handed.gif 64x48 "${handed[@]:1}"

# 5. VELDRINE zooms on a 1e-45 view itself and prints its view with every digit needed.
centre_r=-0.743643887037158704752191506114774458935690101882845108273413
centre_i=0.131825904205311970493132056385139281567305220713476553497151
complete_window out.txt "$veldrine" 300 "$centre_r" "$centre_i" 1e-45 7.5e-46 64 48
mouse_on "$win" 320x200 50 10 4
save_as deep.gif VELDRINE "VELDRINE x2 - complete"
send_keys "$win" Escape
expect_exit "$pid" 1 30
read -r -a deeper < <(again_line out.txt.err)
[ "${deeper[0]} ${deeper[4]} ${deeper[5]}" = "veldrine 5e-46 3.75e-46" ] || die "view ${deeper[*]}"
drawn_by_command_line "$veldrine" VELDRINE deep.gif 64x48 "${deeper[@]:1}"

# 6. A zoom in on a 1e-59 view, where VELDRINE's eps1 would find false periods, hands the view to
# FATHOM, found in the build tree; its window shows what FATHOM draws for the printed view.
complete_window out.txt "$veldrine" 300 "$centre_r" "$centre_i" 1e-59 7.5e-60 64 48
mouse_on "$win" 320x200 50 10 4
win=$(window_of '^FATHOM') || die "no FATHOM window after the hand-over"
save_as fathomed.gif FATHOM "FATHOM x2 320 bits - complete"
read -r -a fathomed < <(again_line out.txt.err)
[ "${fathomed[0]}" = fathom ] || die "no fathom command: $(cat out.txt.err)"
expect_lines out.txt.err "veldrine: going on in fathom at x2"
send_keys "$win" Escape
expect_exit "$pid" 1 30
grep -q "^Thank you for using FATHOM version [0-9.]*$" out.txt || die "no FATHOM exit report"
launch direct.txt "$fathom" "${fathomed[@]:1}"
win=$(window_of "^FATHOM") || die "no FATHOM window"
save_as direct.gif FATHOM "FATHOM 320 bits - complete"
check same fathomed.gif direct.gif 64x48 || die "FATHOM's picture is not that of ${fathomed[*]}"
send_keys "$win" Escape
expect_exit "$pid" 1 30
echo "explorer mouse: passed"
