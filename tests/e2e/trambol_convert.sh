#!/usr/bin/env bash
# TRAMBOL -c in a real window converts a PCX file written by ImageMagick: the GIF it writes has
# the PCX file's indices and its palette through the 6-bit DAC (two low bits cleared), the
# window shows it, and Enter typed in the window ends with status 0.
. "$(dirname "$0")/common.sh"
trambol=$1

# 100x60, a ramp of many colours with a white "F"; palette bytes such as 0xFF keep their low bits.
# ImageMagick writes the size only in the window fields (X2, Y2), not in Hres and Vres.
convert -size 100x60 gradient:'#ff0000-#0040ff' -fill white \
  -draw 'rectangle 10,10 19,49' -draw 'rectangle 20,10 59,19' -draw 'rectangle 20,26 49,33' \
  -type Palette -colors 200 in.pcx
identify -format '%m %wx%h %r\n' in.pcx | grep -q '^PCX 100x60 PseudoClass' ||
  die "ImageMagick did not write a 256-colour PCX: $(identify in.pcx)"

launch out.txt "$trambol" -c in.pcx
win=$(window_of '^TRAMBOL$') || die "no TRAMBOL window"
# The base of the name keeps its case; the extension is .GIF.
eventually "in.GIF written" 30 check complete in.GIF
eventually "the window shows in.GIF" 30 shows "$win" 320x200 in.GIF
send_keys "$win" Return
expect_exit "$pid" 0 30
expect_lines out.txt "TRAMBOL -- 256 color PCX to GIF Image FIle Conversion Program." \
  "Press the <Enter> key to terminate display"

check header in.GIF "screen 100x60 image 100x60 at 0,0" --dac
check same in.pcx in.GIF 100x60 --palette dac
# The PCX palette holds 0xFF (pure red and white), which the GIF holds as 0xFC.
"$PY" -c 'import sys; d=open("in.pcx","rb").read()[-768:]; sys.exit(0 if 255 in d else 1)' ||
  die "the PCX palette has no byte 0xFF to clear"
echo "trambol: passed"
