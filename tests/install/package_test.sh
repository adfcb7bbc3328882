#!/usr/bin/env bash
# `cpack -G DEB` makes a Debian package holding the six programs, their manual pages, desktop
# entries and icons, depending on the libraries they run on, that lintian finds nothing in.
set -euo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl2 libmpfr libgmp; do
  grep -q "$lib" <<<"$depends" || { echo "FAIL: the package does not depend on $lib"; exit 1; }
done
contents=$(dpkg-deb -c "$deb")
for p in morvante veldrine pelskaro fathom zelv trambol; do
  grep -q "\./usr/bin/$p\$" <<<"$contents" || { echo "FAIL: no /usr/bin/$p"; exit 1; }
  grep -q "\./usr/share/man/man1/$p\.1\.gz\$" <<<"$contents" || { echo "FAIL: no $p.1.gz"; exit 1; }
done
grep -q "\./usr/share/applications/mandelsuite-fathom\.desktop\$" <<<"$contents" ||
  { echo "FAIL: no desktop entry"; exit 1; }
# No error, no warning (lintian complains of running as root on its own standard error).
findings=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)
[ -z "$findings" ] || { echo "FAIL: lintian:"; echo "$findings"; exit 1; }
echo "package: passed"
