#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: the six programs in bin/ and their compressed manual
# pages in share/man/man1/, the copyright and changelog, a desktop entry and icons for each
# explorer; an installed explorer without a display prints why and its exit report and ends
# with status 1; every page renders with man without a warning.
set -euo pipefail
build=$1
command -v man >/dev/null || { echo "SKIP: man is not installed"; exit 77; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

programs=(morvante veldrine pelskaro fathom zelv trambol)
for p in "${programs[@]}"; do
  [ -x "$prefix/bin/$p" ] || { echo "FAIL: no $prefix/bin/$p"; exit 1; }
  [ -f "$prefix/share/man/man1/$p.1.gz" ] || { echo "FAIL: no manual page $p.1.gz"; exit 1; }
done
for f in copyright changelog.gz; do
  [ -s "$prefix/share/doc/mandelsuite/$f" ] || { echo "FAIL: no share/doc/mandelsuite/$f"; exit 1; }
done
for p in morvante veldrine pelskaro fathom; do
  entry="$prefix/share/applications/mandelsuite-$p.desktop"
  grep -qx "Exec=$p" "$entry" && grep -qx "Icon=mandelsuite-$p" "$entry" ||
    { echo "FAIL: no desktop entry for $p"; exit 1; }
  for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x$size/apps/mandelsuite-$p.png"
    file "$icon" | grep -q "PNG image data, $size x $size" || { echo "FAIL: $icon"; exit 1; }
  done
done

for p in morvante veldrine pelskaro fathom; do
  status=0
  out=$(cd "$prefix" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "bin/$p" 2>&1 </dev/null) ||
    status=$?
  upper=${p^^}
  [ "$status" -eq 1 ] || { echo "FAIL: $p ended with status $status"; exit 1; }
  head -n1 <<<"$out" | grep -qxF \
    "Graphics error: cannot open a graphics window (no display found; is DISPLAY or WAYLAND_DISPLAY set?)" ||
    { echo "FAIL: $p without a display printed:"; echo "$out"; exit 1; }
  grep -qF "Thank you for using $upper version" <<<"$out" &&
    grep -qxF "Cursor or Last point evaluated:" <<<"$out" ||
    { echo "FAIL: no exit report from $p:"; echo "$out"; exit 1; }
done

for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "FAIL: $(basename "$page"):"; echo "$warnings"; exit 1; }
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION KEYS MOUSE FILES "EXIT STATUS" EXAMPLES; do
    grep -qx "$section" <<<"$text" || { echo "FAIL: $(basename "$page") has no $section"; exit 1; }
  done
done
echo "install: passed"
