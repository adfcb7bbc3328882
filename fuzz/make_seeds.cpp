// Writes the seed inputs of the fuzz targets that the system itself makes: GIF and PCX files
// made by its encoders, round-trip inputs, number texts and command lines.
// Usage: fuzz_seeds CORPUS_DIR (the folder holding one folder per target).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/picture.h"
#include "imagelib/gif_writer.h"
#include "imagelib/pcx_codec.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Set by main before the first seed is made; Put builds each path from it.
fs::path corpus;

// Makes the target's folder when it is missing and overwrites a seed of the same name. No bytes at
// all still make a file, an empty one.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(corpus / target);
  FILE* f = std::fopen((corpus / target / name).c_str(), "wb");
  if (f == nullptr) fuzz::Fail("cannot create a seed file");
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The close is checked as well because buffered bytes may reach the disk only then, and it comes
  // first so that a short write still closes the file.
  if (std::fclose(f) != 0 || !ok) fuzz::Fail("cannot write a seed file");
}
// The text goes in without a terminating zero.
void PutText(const std::string& target, const std::string& name, const std::string& text) {
  Put(target, name, Bytes(text.begin(), text.end()));
}

// Maps pixel (x, y) to a point c of the plane and counts the steps of z = z * z + c, from z = 0,
// until |z| reaches 2 or 200 steps are done. Starting each product with a double keeps the
// division by w or h from being cut to whole numbers.
unsigned Escape(unsigned x, unsigned y, unsigned w, unsigned h) {
  const double cr = -2.2 + 3.0 * x / w, ci = -1.2 + 2.4 * y / h;
  double zr = 0, zi = 0;
  unsigned n = 0;
  for (; n < 200 && zr * zr + zi * zi < 4; ++n) {
    // The new real part waits in t because the next line still needs the old one.
    const double t = zr * zr - zi * zi + cr;
    zi = 2 * zr * zi + ci;
    zr = t;
  }
  // Points that stay within the limit get 0; the others get 20 to 127, so the two never mix. Pixel
  // (0, 0) has c = -2.2 - 1.2i, leaves after one step and gives 21.
  return n == 200 ? 0 : 20 + n % 108;
}

// A test image: its screen, its rectangle on that screen, and a colour function that takes
// coordinates counted from the rectangle's corner. Callers cut the colour to a byte, so it may
// return more.
struct Scene {
  const char* name;
  unsigned screen_w, screen_h, left, top, w, h;
  unsigned (*color)(unsigned, unsigned);
};

// Sizes and colours aim at edges of the formats. A row of "solid" is one pixel longer than the
// longest PCX run of 63, and "high_values" uses only 0xC0 to 0xFF, the bytes that PCX reads as run
// counts unless they follow one.
const Scene kScenes[] = {
    {"one_pixel", 1, 1, 0, 0, 1, 1, [](unsigned, unsigned) { return 7u; }},
    {"letter_f", 6, 5, 0, 0, 6, 5,
     [](unsigned x, unsigned y) { return (x == 0 || y == 0 || (y == 2 && x < 4)) ? 15u : 1u; }},
    {"solid", 64, 3, 0, 0, 64, 3, [](unsigned, unsigned) { return 200u; }},
    {"mandelbrot", 48, 32, 0, 0, 48, 32,
     [](unsigned x, unsigned y) { return Escape(x, y, 48, 32); }},
    {"noise", 40, 30, 0, 0, 40, 30,
     [](unsigned x, unsigned y) { return (x * 2654435761u ^ y * 40503u) >> 7; }},
    {"high_values", 70, 2, 0, 0, 70, 2,
     [](unsigned x, unsigned y) { return 0xC0 + (x / 3 + y) % 64; }},
    {"offset", 20, 16, 5, 3, 9, 7, [](unsigned x, unsigned y) { return x + 10 * y; }},
    {"empty", 8, 4, 0, 0, 0, 0, [](unsigned, unsigned) { return 0u; }},
};

// The scene's rectangle as a picture, with a palette of distinct colours.
fuzz::Picture ScenePicture(const Scene& s) {
  fuzz::Picture p;
  p.width = s.w;
  p.height = s.h;
  for (unsigned y = 0; y < s.h; ++y)
    for (unsigned x = 0; x < s.w; ++x) p.pixels.push_back(static_cast<uint8_t>(s.color(x, y)));
  // Each part stays within 0 to 63, the six-bit range of a colour register: entry 20 is red 20,
  // green 100 & 63 = 36, blue 43.
  for (unsigned i = 0; i < 256; ++i)
    p.palette[i] = {static_cast<BYTE>(i & 63), static_cast<BYTE>((i * 5) & 63),
                    static_cast<BYTE>(63 - (i & 63))};
  return p;
}

void ImageSeeds() {
  for (const Scene& s : kScenes) {
    const fuzz::Picture picture = ScenePicture(s);
    imagecodec::MemorySink gif;
    // Each encoder needs a PictureSource of its own, since one hands out its rows a single time,
    // from row 0 on.
    fuzz::PictureSource gif_source(picture);
    const imagecodec::GifLayout layout = {
        static_cast<uint16_t>(s.screen_w), static_cast<uint16_t>(s.screen_h),
        static_cast<uint16_t>(s.left),     static_cast<uint16_t>(s.top),
        static_cast<uint16_t>(s.w),        static_cast<uint16_t>(s.h)};
    imagecodec::EncodeGif(layout, gif_source, gif);
    Put("gif_display", std::string("system_") + s.name + ".gif", gif.Bytes);
    // EncodePcx takes a width and a height but no position, so a scene away from the corner
    // ("offset") becomes a GIF only.
    if (s.left == 0 && s.top == 0) {
      imagecodec::MemorySink pcx;
      fuzz::PictureSource pcx_source(picture);
      imagecodec::EncodePcx(static_cast<uint16_t>(s.w), static_cast<uint16_t>(s.h), pcx_source,
                            pcx);
      Put("pcx_display", std::string("system_") + s.name + ".pcx", pcx.Bytes);
    }
  }
}

// Low byte first, the order in which fuzz::Bytes::Word reads: 300 becomes 0x2C, 0x01. Bits above
// the sixteenth are dropped.
void PutWord(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// Round-trip inputs: the layout or size, the mode byte (0: the pixels given), the pixels, then
// palette bytes; and pictures from the generator, large enough to fill the LZW table.
void RoundTripSeeds() {
  for (const Scene& s : kScenes) {
    Bytes g, p;
    // The order must follow the reads of gif_roundtrip: five words, then the height as one byte.
    // Its remainders by 513 and 65 leave the scenes' sizes as they are.
    for (unsigned v : {s.screen_w, s.screen_h, s.left, s.top, s.w}) PutWord(g, v);
    g.push_back(static_cast<uint8_t>(s.h));
    PutWord(p, s.w);
    p.push_back(static_cast<uint8_t>(s.h));
    g.push_back(0);
    p.push_back(0);
    for (unsigned y = 0; y < s.h; ++y)
      for (unsigned x = 0; x < s.w; ++x) {
        g.push_back(static_cast<uint8_t>(s.color(x, y)));
        p.push_back(static_cast<uint8_t>(s.color(x, y)));
      }
    // PictureFrom takes three bytes a colour, so these 48 fill the first 16 entries and the rest
    // read as 0. Having bytes left here is also what turns its fixed ramp off.
    for (unsigned i = 0; i < 48; ++i) {
      g.push_back(static_cast<uint8_t>(i * 11));
      p.push_back(static_cast<uint8_t>(i * 13));
    }
    Put("gif_roundtrip", std::string(s.name) + ".bin", g);
    Put("pcx_roundtrip", std::string(s.name) + ".bin", p);
  }
  for (unsigned colors : {256u, 16u, 2u}) {
    Bytes g;
    // 512 and 64 are the largest width and height that the target's remainders let through, giving
    // 32768 pixels.
    for (unsigned v : {512u, 64u, 0u, 0u, 512u}) PutWord(g, v);
    g.push_back(64);
    g.push_back(static_cast<uint8_t>(1 | ((colors - 1) << 1)));
    // Far fewer bytes than pixels: PictureFrom takes all 16 as the generator's seed, which leaves
    // none for the palette and so selects the ramp.
    for (unsigned i = 0; i < 16; ++i) g.push_back(static_cast<uint8_t>(i * 37));
    Put("gif_roundtrip", "generated_" + std::to_string(colors) + "_colors.bin", g);
    Bytes p;
    // The largest width that pcx_roundtrip keeps, as it takes the remainder by 301.
    PutWord(p, 300);
    p.push_back(64);
    p.push_back(static_cast<uint8_t>(1 | ((colors - 1) << 1)));
    for (unsigned i = 0; i < 16; ++i) p.push_back(static_cast<uint8_t>(i * 41));
    Put("pcx_roundtrip", "generated_" + std::to_string(colors) + "_colors.bin", p);
  }
}

void TextSeeds() {
  const char* numbers[] = {
      "-0.75",
      "  -1.5e-3",
      "+.5",
      "",
      "abc",
      "-",
      "1024",
      "0.25",
      "3",
      "9.5367431640625e-07",
      "0.1234567890123456789012345678901234567890123456789012345678901234567890",
      "-123456789012.25",
      "1e999",
      "1e99999",
      "7.0E-1000",
      "\t5.e+2 ",
      "0000.000",
      "-0",
      "1.5e",
      "2.5e+",
      "999999999999999999999999999999999999999999999999999999999999e-30"};
  // Names come from the position in the list, so a text added in the middle renames the seeds
  // after it.
  int n = 0;
  for (const char* t : numbers) PutText("atofm", "number" + std::to_string(n++) + ".txt", t);

  using namespace std::string_literals;
  // The s suffix keeps the zero bytes between arguments; a plain C string would end at the first.
  // The blank after \0 matters before a digit: "\0320" would be read as the single character \032
  // followed by "0".
  const std::string lines[] = {
      "8640\0-0.7835\0 0.1455\0 0.008\0 0.006\0 320\0 240\0 0.75"s,
      "16384"s,
      "-5\0x\0\0\0\0-3\0-1\0-0.5"s,
      "99999999999\0 1e5000\0-1e-5000\0 .5\0 5.\0 70000\0 -70000\0 1e300"s,
      "+12abc\0  -0.75e+1\0 0.0\0 1.5\0 1.125\0 1025\0 769\0 1.0001"s,
      "0\0 nan\0 inf\0 0x10\0 1e\0 65535\0 32768\0 -0"s,
  };
  n = 0;
  for (const std::string& l : lines)
    PutText("explorer_args", "line" + std::to_string(n++) + ".txt", l);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds CORPUS_DIR\n");
    return 2;
  }
  corpus = argv[1];
  fuzz::Init();
  ImageSeeds();
  RoundTripSeeds();
  TextSeeds();
  return 0;
}
