#!/usr/bin/env bash
# ZELV in a real window: a GIF and a PCX made by Pillow are shown pixel for pixel in their own
# palettes (6-bit DAC values shown as 8-bit), and Enter typed in the window ends with status 0.
. "$(dirname "$0")/common.sh"
zelv=$1

# PIC.GIF: 64x40, blocks of 8x5 pixels, palette bytes not multiples of 4. PIC.PCX: 100x60,
# an "F" of colour 200 on colour 9, the other colours a ramp.
"$PY" - <<'PYTHON'
from PIL import Image

gif = Image.new("P", (64, 40))
gif.putpalette([c for i in range(256) for c in ((i * 4 + 3) & 255, 255 - i, (i * 12) & 255)])
gif.putdata([(x // 8) * 32 + (y // 5) * 4 + 3 for y in range(40) for x in range(64)])
gif.save("PIC.GIF", optimize=False, interlace=False)

pcx = Image.new("P", (100, 60), 9)
pcx.putpalette([c for i in range(256) for c in (i, (i * 7) & 255, 255 - i)])
for x0, y0, x1, y1 in ((10, 10, 19, 49), (20, 10, 59, 19), (20, 26, 49, 33)):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pcx.putpixel((x, y), 200)
pcx.save("PIC.PCX")
PYTHON

# Shows file $2 with argument $1, checks the window, and ends with Enter; then checks the pixels
# "x,y=srgb(r,g,b)" given after them, read from the screenshot by ImageMagick.
show() {
  local arg=$1 file=$2 item
  shift 2
  launch out.txt "$zelv" "$arg"
  win=$(window_of '^ZELV$') || die "no ZELV window"
  eventually "the window shows $file" 30 shows "$win" 320x200 "$file"
  for item in "$@"; do
    got=$(convert shot.png -format "%[pixel:p{${item%%=*}}]" info:)
    [ "$got" = "${item#*=}" ] || die "$file: pixel ${item%%=*} shows $got, expected ${item#*=}"
  done
  send_keys "$win" Return
  expect_exit "$pid" 0 30
  expect_lines out.txt "ZELV - 256 color PCX/GIF File Display Program. Ver: 1.0" \
    "Press the <Enter> key to terminate display"
}

# Index 39 at (9,6): bytes 159,216,212 are DAC 39,54,53; index 255 at (63,39): 255,0,244 are
# DAC 63,0,61. Outside the image: index 0.
show PIC.GIF PIC.GIF "9,6=srgb(158,219,215)" "63,39=srgb(255,0,247)" "200,100=srgb(0,255,0)"
# Without an extension the PCX file is looked for first. Index 200 is bytes 200,120,55.
show PIC PIC.PCX "15,30=srgb(203,121,52)" "60,45=srgb(8,60,247)" "200,100=srgb(0,0,255)"
echo "zelv: passed"
