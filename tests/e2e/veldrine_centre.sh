#!/usr/bin/env bash
# VELDRINE in a real window on an 8x6 view 1e-50 wide around a centre of 60 decimals: the
# crosshair starts on the centre's pixel, and Enter right after entering cursor mode reports
# the centre with every digit given; the program ends with status 1.
. "$(dirname "$0")/common.sh"
veldrine=$1
centre_r=-0.743643887037158704752191506114774458935690101882845108273413
centre_i=0.131825904205311970493132056385139281567305220713476553497151

launch out.txt "$veldrine" 1000 "$centre_r" "$centre_i" 1e-50 1e-50 8 6
win=$(window_of '^VELDRINE') || die "no VELDRINE window"
wait_title "$win" "VELDRINE - complete" 120 || die "picture not completed"

# Every row is drawn; the crosshair of an 8x6 picture crosses at column 4, row 2.
send_keys "$win" g Right
eventually "the window shows VELDRINE.GIF under the crosshair" 30 \
  shows "$win" 320x200 VELDRINE.GIF --crosshair 4,2,8,6
check header VELDRINE.GIF "screen 320x200 image 8x6 at 0,0" --dac
send_keys "$win" Return
expect_exit "$pid" 1 30

period=$(reported_period out.txt)
[ -n "$period" ] || die "no period in the report"
expect_report out.txt VELDRINE 0.12 "VELDRINE 8640 -0.7835 0.1455 0.008 0.006 320 240 0.75" \
  "$period" "Cr:$centre_r" "Ci:$centre_i"
echo "veldrine centre: passed"
