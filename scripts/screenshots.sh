#!/usr/bin/env bash
# Takes the README's screenshots: each explorer on its default view and on a zoom, and the
# viewer showing a saved picture, each under its own Xvfb. Saves the picture area of the window
# at the emulated screen's size (one pixel per screen pixel) as PNG files in docs/images/.
# Uses the programs in build/ (or $BUILD_DIR); builds them when they are missing. With the
# argument "exploring" only the wheel-zoom sequence is taken, with "deep" only the deep zooms.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build}
out=$root/docs/images
. "$root/tests/support/xvfb.sh"

programs=(explorer/morvante multiprec/veldrine period4/pelskaro deep/fathom tools/zelv)
for p in "${programs[@]}"; do
  [ -x "$build/$p" ] || { BUILD_DIR=$build scripts/build.sh; break; }
done
build=$(cd "$build" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
XVFB_PID=
cleanup() {
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# A fresh X server for each program.
own_display() {
  start_own_xvfb
  trap cleanup EXIT
}

close_display() {
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=
}

# The mode an explorer opens for a maxx x maxy picture.
mode_for() {
  if (($1 <= 320 && $2 <= 200)); then echo 320x200
  elif (($1 <= 640 && $2 <= 400)); then echo 640x400
  elif (($1 <= 640 && $2 <= 480)); then echo 640x480
  elif (($1 <= 800 && $2 <= 600)); then echo 800x600
  else echo 1024x768
  fi
}

# Screenshot of window $1 (screen $2) into $3 once two shots in a row are the same picture.
steady_shot() {
  local previous=$work/previous.png
  window_shot "$1" "${2%x*}" "${2#*x}" "$previous"
  for _ in $(seq 100); do
    sleep 0.2
    window_shot "$1" "${2%x*}" "${2#*x}" "$3"
    [ "$(compare -metric AE "$previous" "$3" null: 2>&1 || true)" = 0 ] && return 0
    cp "$3" "$previous"
  done
  echo "the window of $1 never settled"
  return 1
}

# Keeps the top-left $2 (WxH) of screenshot $1 as docs/images/$3, with a palette of its own.
save_png() {
  convert "$1" -crop "$2+0+0" +repage -strip -define png:compression-level=9 "PNG8:$out/$3"
  echo "$out/$3: $(identify -format '%wx%h' "$out/$3"), $(($(stat -c %s "$out/$3") / 1024)) KB"
}

# Runs explorer $1 (title $2) with arguments $4..., shoots the picture as $3; with "keep",
# as the first of the arguments, it also saves the screen as a GIF in the work folder.
explorer_shot() {
  local program=$1 title=$2 name=$3 save=
  shift 3
  if [ "${1:-}" = keep ]; then
    save=g
    shift
  fi
  local maxx=${6:-320} maxy=${7:-200} mode win pid
  mode=$(mode_for "$maxx" "$maxy")
  own_display
  (cd "$work" && exec "$build/$program" "$@" >/dev/null 2>&1 </dev/null) &
  pid=$!
  win=$(wait_window "^${title%% *}")
  wait_title "$win" "$title - complete" 900
  steady_shot "$win" "$mode" "$work/shot.png"
  save_png "$work/shot.png" "${maxx}x$maxy" "$name"
  send_keys "$win" $save Escape
  wait_exit "$pid" 60
  close_display
}

# Exploring with the wheel: MORVANTE's default view, then wheel steps in over the pixels
# given, each shot once the picture is complete; the last step of each group is shot.
# $1: max_iter; then groups "x,y,steps,title".
wheel_sequence() {
  local max_iter=$1 step=0 win pid x y steps title
  shift
  own_display
  (cd "$work" && exec "$build/explorer/morvante" "$max_iter" >/dev/null 2>&1 </dev/null) &
  pid=$!
  win=$(wait_window '^MORVANTE')
  wait_title "$win" "MORVANTE - complete" 900
  steady_shot "$win" 320x200 "$work/shot.png"
  save_png "$work/shot.png" 320x200 "explore-$step.png"
  for group in "$@"; do
    IFS=, read -r x y steps title <<<"$group"
    for _ in $(seq "$steps"); do mouse_on "$win" 320x200 "$x" "$y" 4; done
    wait_title "$win" "MORVANTE $title - complete" 900
    steady_shot "$win" 320x200 "$work/shot.png"
    step=$((step + 1))
    save_png "$work/shot.png" 320x200 "explore-$step.png"
  done
  send_keys "$win" Escape
  wait_exit "$pid" 60
  close_display
}

# One point, from MORVANTE's width to 1e-95: a minibrot of period 127 near i (the nucleus found
# by Newton's method), drawn by MORVANTE, VELDRINE and FATHOM as the depth asks.
deep_sequence() {
  local r=0.000000000000000000000000000000000000000000000004909422158919840871142816985362246675019839624854392665210075749802929985
  local i=0.999999999999999999999999999999999999999999999997550257049182442774864442483763331022942305716051663360734179111160083144
  explorer_shot explorer/morvante MORVANTE deep-0.png 2000 "$r" "$i" 1.5 1.125 320 240
  explorer_shot explorer/morvante MORVANTE deep-1.png 5000 "$r" "$i" 1e-8 7.5e-9 320 240
  explorer_shot multiprec/veldrine VELDRINE deep-2.png 20000 "$r" "$i" 1e-30 7.5e-31 320 240
  explorer_shot deep/fathom "FATHOM 320 bits" deep-3.png 20000 "$r" "$i" 1e-60 7.5e-61 320 240
  explorer_shot deep/fathom "FATHOM 448 bits" deep-4.png 20000 "$r" "$i" 2e-95 1.5e-95 320 240
  explorer_shot deep/fathom "FATHOM 1088 bits" fathom-1e-300.png 3000 0 1 1e-300 7.5e-301 640 480
}

if [ "${1:-}" = deep ]; then
  deep_sequence
  exit 0
fi
wheel_sequence 2048 "161,86,2,x4" "159,99,3,x32" "209,70,3,x256"
[ "${1:-}" = exploring ] && exit 0  # only the sequence of the README's "Exploring"
deep_sequence

deep=(2000 -0.000000000000000000004 1.000000000000000000002 1e-20 0.75e-20 320 200 0.75)
explorer_shot explorer/morvante MORVANTE morvante.png
explorer_shot explorer/morvante MORVANTE morvante-zoom.png keep \
  8640 -0.7835 0.1455 0.008 0.006 320 240 0.75
explorer_shot explorer/morvante MORVANTE morvante-deep.png "${deep[@]}"
explorer_shot multiprec/veldrine VELDRINE veldrine.png
explorer_shot multiprec/veldrine VELDRINE veldrine-deep.png "${deep[@]}"
explorer_shot period4/pelskaro PELSKARO pelskaro.png
explorer_shot period4/pelskaro PELSKARO pelskaro-try.png \
  128 -0.1565201668 1.0322471089 0.032 0.024 320 240 0.75

# The viewer showing the GIF that MORVANTE saved of its zoom (a 640x400 screen). Its input is
# a pipe held open, so that it waits for Enter from the window.
own_display
mkfifo "$work/stdin"
exec 3<>"$work/stdin"
(cd "$work" && exec "$build/tools/zelv" MORVANTE.GIF >/dev/null <stdin 3>&-) &
pid=$!
win=$(wait_window '^ZELV$')
steady_shot "$win" 640x400 "$work/shot.png"
save_png "$work/shot.png" 320x240 zelv.png
send_keys "$win" Return
wait_exit "$pid" 30
exec 3>&-
close_display
