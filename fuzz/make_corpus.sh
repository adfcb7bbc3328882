#!/usr/bin/env bash
# Rebuilds the seed corpora in fuzz/corpus/: the files and inputs the system makes itself
# (fuzz_seeds, from the clang fuzz tree) and small 256-colour GIF and PCX files made by
# Pillow and ImageMagick.
# Usage: fuzz/make_corpus.sh [BUILD_DIR]   (default build-fuzz, as scripts/fuzz.sh makes it)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-fuzz}
corpus=fuzz/corpus
cmake --build "$build_dir" --target fuzz_seeds -j"$(nproc)" >/dev/null
"$build_dir"/fuzz/fuzz_seeds "$corpus"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Pillow: palette images of 256 entries, GIF with interlace off and on (the reader refuses
# the second), with a transparency extension, and PCX at 100 dpi.
/usr/bin/python3 - "$corpus" "$work" <<'PY'
import sys
from PIL import Image
corpus, work = sys.argv[1], sys.argv[2]
palette = []
for i in range(256):
    palette += [(i * 4) & 255, (i * 20) & 255, 255 - i]
def picture(w, h, f):
    im = Image.new("P", (w, h))
    im.putpalette(palette)
    im.putdata([f(x, y) & 255 for y in range(h) for x in range(w)])
    return im
ramp = picture(16, 16, lambda x, y: x + 16 * y)
stripes = picture(23, 9, lambda x, y: (x // 3) * 40 + y)
ramp.save(f"{corpus}/gif_display/pillow_ramp.gif", interlace=False, optimize=False)
picture(32, 20, lambda x, y: x ^ y).save(f"{corpus}/gif_display/pillow_interlaced.gif",
                                         interlace=True, optimize=False)
stripes.save(f"{corpus}/gif_display/pillow_transparency.gif", interlace=False, optimize=False,
             transparency=3)
ramp.save(f"{corpus}/pcx_display/pillow_ramp.pcx", dpi=(100, 100))
stripes.save(f"{corpus}/pcx_display/pillow_stripes_odd_width.pcx")
# The same ramp as plain RGB for ImageMagick.
ramp.convert("RGB").save(f"{work}/ramp.ppm")
stripes.convert("RGB").save(f"{work}/stripes.ppm")
PY

# ImageMagick: GIF87a, GIF89a with its graphics control extension, a table of 128 colours
# (refused), PCX with resolution 0.
convert "$work/ramp.ppm" -colors 256 GIF87:"$corpus/gif_display/imagemagick_ramp87a.gif"
convert "$work/ramp.ppm" -colors 256 -dispose none GIF:"$corpus/gif_display/imagemagick_gce89a.gif"
convert "$work/stripes.ppm" GIF:"$corpus/gif_display/imagemagick_128_colors.gif"
convert "$work/ramp.ppm" -type Palette PCX:"$corpus/pcx_display/imagemagick_ramp.pcx"
convert "$work/stripes.ppm" -type Palette PCX:"$corpus/pcx_display/imagemagick_stripes.pcx"
echo "corpus: $(find "$corpus" -type f | wc -l) files, $(du -sh "$corpus" | cut -f1)"
