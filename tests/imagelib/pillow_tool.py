"""Pillow's side of the image library tests.

decode IN OUT      writes "MODE W H\n", 768 palette bytes, then the W*H indices of IN
encode KIND IN OUT reads "W H\n", 768 palette bytes and W*H indices from IN and saves them
                   as KIND (gif: 256 colours, no optimising, not interlaced; pcx: 8 bits)
"""
import sys

from PIL import Image


def decode(src, dst):
    im = Image.open(src)
    im.load()
    palette = (im.getpalette() or []) + [0] * 768
    with open(dst, "wb") as out:
        out.write(f"{im.mode} {im.width} {im.height}\n".encode())
        out.write(bytes(palette[:768]))
        out.write(im.tobytes())


def encode(kind, src, dst):
    with open(src, "rb") as f:
        w, h = (int(v) for v in f.readline().split())
        palette = f.read(768)
        pixels = f.read(w * h)
    im = Image.frombytes("P", (w, h), pixels)
    im.putpalette(palette)
    if kind == "gif":
        im.save(dst, "GIF", optimize=False, interlace=False)
    else:
        im.save(dst, "PCX")


if __name__ == "__main__":
    if sys.argv[1] == "decode":
        decode(sys.argv[2], sys.argv[3])
    else:
        encode(sys.argv[2], sys.argv[3], sys.argv[4])
