"""Checks of the end-to-end tests: image files, window screenshots and reported points.

Pixels are decoded with Pillow; headers and palettes are read from the bytes as the GIF87a and
PCX version 5 formats lay them out. Points are worked out with exact fractions rounded as 80-bit
long doubles round. Every check prints what differs and exits with status 1.
"""
import argparse
import struct
import sys
from fractions import Fraction

from PIL import Image


def fail(message):
    print(message)
    sys.exit(1)


def screen_value(file_byte):
    """A colour byte of a file, loaded into a 6-bit DAC register, as the window shows it."""
    v = file_byte >> 2
    return (v << 2) | (v >> 4)


def read_gif(path):
    data = open(path, "rb").read()
    if data[:6] != b"GIF87a":
        fail(f"{path}: signature {data[:6]!r}, expected GIF87a")
    width, height, packed = struct.unpack_from("<HHB", data, 6)
    if packed & 0x87 != 0x87:
        fail(f"{path}: screen descriptor packed field 0x{packed:02X} has no 256-entry table")
    palette = data[13:13 + 768]
    separator, left, top, img_w, img_h, img_packed = struct.unpack_from("<BHHHHB", data, 13 + 768)
    if separator != 0x2C or img_packed & 0x40:
        fail(f"{path}: image descriptor {separator:#x}/{img_packed:#x} is not a plain image")
    if data[-1] != 0x3B:
        fail(f"{path}: no trailer")
    image = Image.open(path)
    image.load()
    if image.mode != "P":
        fail(f"{path}: decoded as {image.mode}, expected colour indices")
    return {
        "screen": (width, height),
        "rect": (left, top, img_w, img_h),
        "palette": palette,
        "image": image,
    }


def read_pcx(path):
    data = open(path, "rb").read()
    manufacturer, version, encoding, bits = data[0], data[1], data[2], data[3]
    x1, y1, x2, y2, hres, vres = struct.unpack_from("<6H", data, 4)
    planes = data[65]
    if (manufacturer, version, encoding, bits, planes) != (10, 5, 1, 8, 1):
        fail(f"{path}: header {manufacturer},{version},{encoding},{bits},{planes}, "
             "expected PCX version 5, run-length encoded, one plane of 8 bits")
    if data[-769] != 0x0C:
        fail(f"{path}: no 256-colour palette block")
    image = Image.open(path)
    image.load()
    if image.mode != "P":
        fail(f"{path}: decoded as {image.mode}, expected colour indices")
    return {
        "size": (x2 - x1 + 1, y2 - y1 + 1),
        "res": (hres, vres),
        "palette": data[-768:],
        "image": image,
    }


def read_any(path):
    return read_gif(path) if open(path, "rb").read(3) == b"GIF" else read_pcx(path)


def rgb(palette, index):
    return tuple(screen_value(b) for b in palette[3 * index:3 * index + 3])


def crosshair_cells(column, row, maxx, maxy):
    """Pixels the exclusive-or crosshair of a maxx x maxy picture inverts: row `row` across the
    picture's width and column `column` down its height; the crossing is inverted twice."""
    return {(x, row) for x in range(maxx)} ^ {(column, y) for y in range(maxy)}


def cmd_screen(args):
    """The screenshot shows the file's indices in the file's palette, optionally under the
    crosshair."""
    info = read_any(args.file)
    shot = Image.open(args.shot).convert("RGB")
    image = info["image"]
    if "rect" in info:
        left, top, width, height = info["rect"]
    else:
        (width, height), left, top = info["size"], 0, 0
    width = min(width, shot.width - left)
    height = min(height, shot.height - top)
    inverted = set()
    if args.crosshair:
        inverted = crosshair_cells(*(int(v) for v in args.crosshair.split(",")))
    wrong = []
    for y in range(top, top + height):
        for x in range(left, left + width):
            index = image.getpixel((x, y))
            if (x, y) in inverted:
                index ^= 255
            want = rgb(info["palette"], index)
            got = shot.getpixel((x, y))
            if got != want:
                wrong.append(f"({x},{y}) shows {got}, index {index} is {want}")
    if wrong:
        fail(f"{len(wrong)} pixels differ from {args.file}, e.g. " + "; ".join(wrong[:5]))


def cmd_same(args):
    """Two files hold the same indices over a rectangle, and related palettes."""
    a, b = read_any(args.a), read_any(args.b)
    width, height = (int(v) for v in args.size.split("x"))
    for x, y in ((x, y) for y in range(height) for x in range(width)):
        ia, ib = a["image"].getpixel((x, y)), b["image"].getpixel((x, y))
        if ia != ib:
            fail(f"pixel ({x},{y}): {args.a} has {ia}, {args.b} has {ib}")
    pa, pb = a["palette"], b["palette"]
    if args.palette == "equal":
        want = pa
    else:  # the second file went through a 6-bit DAC: the two low bits are cleared
        want = bytes(v & 0xFC for v in pa)
    if pb != want:
        i = next(i for i in range(768) if pb[i] != want[i])
        fail(f"palette byte {i}: {args.b} has {pb[i]}, expected {want[i]}")


def cmd_header(args):
    """Sizes recorded in a file, and that every palette byte is a 6-bit value times 4."""
    info = read_any(args.file)
    if "rect" in info:
        got = "screen %dx%d image %dx%d at %d,%d" % (
            *info["screen"], info["rect"][2], info["rect"][3], info["rect"][0], info["rect"][1])
    else:
        got = "size %dx%d res %dx%d" % (*info["size"], *info["res"])
    if got != args.expect:
        fail(f"{args.file}: {got}, expected {args.expect}")
    if args.dac and any(v & 3 for v in info["palette"]):
        fail(f"{args.file}: palette bytes are not multiples of 4")


def cmd_index(args):
    """The colour index at given pixels: x,y=index ..."""
    image = read_any(args.file)["image"]
    for item in args.pixels:
        where, want = item.split("=")
        x, y = (int(v) for v in where.split(","))
        got = image.getpixel((x, y))
        if got != int(want):
            fail(f"{args.file} pixel ({x},{y}): index {got}, expected {want}")


def cmd_colour(args):
    """The screenshot shows palette entry N of a file at given pixels: x,y=N ..."""
    palette = read_any(args.file)["palette"]
    shot = Image.open(args.shot).convert("RGB")
    for item in args.pixels:
        where, index = item.split("=")
        x, y = (int(v) for v in where.split(","))
        want, got = rgb(palette, int(index)), shot.getpixel((x, y))
        if got != want:
            fail(f"screenshot pixel ({x},{y}) shows {got}, colour {index} is {want}")


def long_double(q):
    """q rounded to nearest, ties to even, with a 64-bit significand."""
    q = Fraction(q)
    if q == 0:
        return q
    a = abs(q)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    while Fraction(2) ** e > a:
        e -= 1
    while Fraction(2) ** (e + 1) <= a:
        e += 1
    scale = Fraction(2) ** (63 - e)
    m = a * scale
    n = m.numerator // m.denominator
    rest = m - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    return (n if q > 0 else -n) / scale


def fixed19(q):
    """printf's %.19Lf of the exact value q."""
    scaled = abs(q) * 10**19
    n = scaled.numerator // scaled.denominator
    rest = scaled - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    digits = str(n).rjust(20, "0")
    return ("-" if q < 0 else "") + digits[:-19] + "." + digits[-19:]


def report_lines(view, x, y):
    """The report lines of the point of screen pixel (x, y) of a long-double explorer's view:
    column x and scan factor maxy - 2 - y, each mapped as
    (n * (2 * delta)) / size + (centre - delta)."""
    centre_r, centre_i, delta_r, delta_i = (long_double(Fraction(v)) for v in view[:4])
    maxx, maxy = int(view[4]), int(view[5])

    def mapped(n, delta, size, centre):
        step = long_double(long_double(n * long_double(2 * delta)) / size)
        return long_double(step + long_double(centre - delta))

    return ("Cr:" + fixed19(mapped(x, delta_r, maxx, centre_r)),
            "Ci:" + fixed19(mapped(maxy - 2 - y, delta_i, maxy, centre_i)))


def cmd_point(args):
    print(*report_lines(args.view, args.x, args.y), sep="\n")


def cmd_pixel_of(args):
    """The screen pixel whose point a report names: prints its column and row."""
    maxx, maxy = int(args.view[4]), int(args.view[5])
    for y in range(-1, maxy + 1):
        if report_lines(args.view, 0, y)[1] != args.ci:
            continue
        for x in range(maxx + 1):
            if report_lines(args.view, x, y)[0] == args.cr:
                print(x, y)
                return
    fail(f"no pixel of the view has the point {args.cr} {args.ci}")


def period_colour(period):
    return 255 ^ ((17 * period - 17) % 108 + 20)


def cmd_last_periodic(args):
    """The last pixel in scan order (bottom row up, left to right) that has a period colour
    (128..235): prints its column and row; checks that the period's colour is its colour."""
    image = read_any(args.file)["image"]
    last = None
    for y in range(args.rows - 1, -1, -1):
        for x in range(args.columns):
            if 128 <= image.getpixel((x, y)) <= 235:
                last = (x, y)
    if last is None:
        fail(f"{args.file}: no pixel has a period colour")
    index = image.getpixel(last)
    if period_colour(args.period) != index:
        fail(f"pixel {last} has colour {index}, "
             f"period {args.period} has {period_colour(args.period)}")
    print(*last)


def cmd_complete(args):
    """The file is fully written: it decodes to the end and ends with its trailer or palette."""
    try:
        read_any(args.file)
    except Exception as e:  # a file still being written fails in any of several ways
        fail(f"{args.file}: {e}")


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(required=True)
    p = sub.add_parser("screen")
    p.add_argument("file")
    p.add_argument("shot")
    p.add_argument("--crosshair", help="column,row,maxx,maxy: the crosshair's lines")
    p.set_defaults(run=cmd_screen)
    p = sub.add_parser("same")
    p.add_argument("a")
    p.add_argument("b")
    p.add_argument("size", help="WxH from the top-left corner")
    p.add_argument("--palette", choices=["equal", "dac"], default="equal")
    p.set_defaults(run=cmd_same)
    p = sub.add_parser("header")
    p.add_argument("file")
    p.add_argument("expect")
    p.add_argument("--dac", action="store_true", help="palette bytes are multiples of 4")
    p.set_defaults(run=cmd_header)
    p = sub.add_parser("index")
    p.add_argument("file")
    p.add_argument("pixels", nargs="+")
    p.set_defaults(run=cmd_index)
    p = sub.add_parser("colour")
    p.add_argument("file")
    p.add_argument("shot")
    p.add_argument("pixels", nargs="+")
    p.set_defaults(run=cmd_colour)
    p = sub.add_parser("point")
    p.add_argument("view", nargs=6, help="x_center y_center x_delta y_delta maxx maxy")
    p.add_argument("x", type=int)
    p.add_argument("y", type=int)
    p.set_defaults(run=cmd_point)
    p = sub.add_parser("pixel-of")
    p.add_argument("view", nargs=6, help="x_center y_center x_delta y_delta maxx maxy")
    p.add_argument("cr", help="the report's line Cr:...")
    p.add_argument("ci", help="the report's line Ci:...")
    p.set_defaults(run=cmd_pixel_of)
    p = sub.add_parser("last-periodic")
    p.add_argument("file")
    p.add_argument("columns", type=int)
    p.add_argument("rows", type=int, help="the drawn rows, from row 0 down")
    p.add_argument("period", type=int, help="the period the report names")
    p.set_defaults(run=cmd_last_periodic)
    p = sub.add_parser("complete")
    p.add_argument("file")
    p.set_defaults(run=cmd_complete)
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
