#!/usr/bin/env bash
# ZELV's 320x200 screen in windows resized by hand: the largest whole-number scale that fits,
# centred; in a window smaller than the screen the largest scale that keeps its aspect. Black
# bars fill the rest; the picture is never squashed.
. "$(dirname "$0")/common.sh"
zelv=$1

# PIC.GIF, 320x200: red, its top-left quarter blue. Colour bytes are multiples of 4, so
# they show as 0 or 255.
"$PY" - <<'PYTHON'
from PIL import Image

gif = Image.new("P", (320, 200), 1)
gif.putpalette([0, 0, 0, 252, 0, 0, 0, 0, 252] + [0] * (768 - 9))
gif.paste(2, (0, 0, 160, 100))
gif.save("PIC.GIF", optimize=False, interlace=False)
PYTHON

# The picture's place in a window of $1 x $2: "width height left top".
expected_rect() {
  local w=$1 h=$2 s
  if ((w >= 320 && h >= 200)); then
    s=$((w / 320 < h / 200 ? w / 320 : h / 200))
    echo $((320 * s)) $((200 * s)) $(((w - 320 * s) / 2)) $(((h - 200 * s) / 2))
  elif ((w * 200 < h * 320)); then  # narrower than 8:5: full width
    echo "$w" $((200 * w / 320)) 0 $(((h - 200 * w / 320) / 2))
  else
    echo $((320 * h / 200)) "$h" $(((w - 320 * h / 200) / 2)) 0
  fi
}

# Checks window $1 of size $2 x $3: the coloured area (ImageMagick's trim box) is the expected
# rectangle, within a pixel, and the quarters show their colours.
check_window() {
  local win=$1 w=$2 h=$3 rw rh rx ry box bw bh bx by
  read -r rw rh rx ry < <(expected_rect "$w" "$h")
  timeout 20 import -window "$win" shot.png 2>/dev/null || return 1
  [ "$(identify -format '%wx%h' shot.png)" = "${w}x$h" ] || { echo "window not ${w}x$h yet"; return 1; }
  # A black frame first, so that the trim always takes black for the background.
  box=$(convert shot.png -bordercolor black -border 1 -format '%@' info:)
  IFS='x+' read -r bw bh bx by <<<"$box"
  bx=$((bx - 1)) by=$((by - 1))
  echo "window ${w}x$h: picture ${bw}x$bh+$bx+$by, expected ${rw}x$rh+$rx+$ry"
  for pair in "$bw $rw" "$bh $rh" "$bx $rx" "$by $ry"; do
    set -- $pair
    (($1 - $2 <= 1 && $2 - $1 <= 1)) || return 1
  done
  local blue red
  blue=$(convert shot.png -format "%[pixel:p{$((rx + rw / 4)),$((ry + rh / 4))}]" info:)
  red=$(convert shot.png -format "%[pixel:p{$((rx + 3 * rw / 4)),$((ry + 3 * rh / 4))}]" info:)
  echo "quarters: $blue, $red"
  [ "$blue" = "srgb(0,0,255)" ] && [ "$red" = "srgb(255,0,0)" ]
}

launch out.txt "$zelv" PIC.GIF
win=$(window_of '^ZELV$') || die "no ZELV window"
for size in 300x150 640x400 700x500 1000x250 960x650 319x400 200x300 160x100; do
  xdotool windowsize "$win" "${size%x*}" "${size#*x}"
  eventually "the picture fits a ${size} window" 20 check_window "$win" "${size%x*}" "${size#*x}"
done
send_keys "$win" Return
expect_exit "$pid" 0 30
echo "window scaling: passed"
