#!/usr/bin/env bash
# Rebuilds the seed corpora in fuzz/corpus/: the files and inputs the system makes itself
# (fuzz_seeds, from the clang fuzz tree) and small 256-colour GIF and PCX files made by
# Pillow and ImageMagick; and the slowest GIF known, kept with the findings.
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
# The longest strings LZW allows: each code the one being defined (about 2.7 million pixels
# from 4 KB). Too slow to seed a campaign; replayed with the findings to show the worst time.
import struct
def pack(codes):
    bits, n, out = 0, 0, bytearray()
    for code, width in codes:
        bits |= code << n
        n += width
        while n >= 8:
            out.append(bits & 255)
            bits >>= 8
            n -= 8
    return out + (bytes([bits]) if n else b"")
codes, next_code, width = [(256, 9), (0, 9)], 258, 9
while len(codes) < 2350:
    codes.append((min(next_code, 4095), width))
    if next_code <= (1 << width):
        next_code += 1
        if next_code == 1 << width and width < 12:
            width += 1
codes.append((257, width))
data = pack(codes)
blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
with open(f"{corpus}/../crashes/gif_display/slow_lzw_longest_strings.gif", "wb") as f:
    f.write(b"GIF87a" + struct.pack("<HHBBB", 64, 64, 0xD7, 0, 0) + bytes(palette) + b"," +
            struct.pack("<HHHHB", 0, 0, 64, 64, 0) + b"\x08" + blocks + b"\x00;")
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
