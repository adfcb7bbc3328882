// Files exchanged with independent programs: giflib, Pillow, ImageMagick and netpbm read what
// the writers save, and the readers show what those programs write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "imagelib/gif.h"
#include "imagelib/pcx.h"
#include "tests/support/image_support.h"

namespace imagetest {
namespace {

using pc::testing::Result;

// Checks the GIF and PCX code in both directions against outside decoders and encoders. In the
// OurGif and OurPcx tests a picture is saved, decoded elsewhere and compared with the source; in
// the OtherGif and OtherPcx tests a foreign program encodes a picture, a separate run displays it,
// and the resulting screen and DAC are compared. Results go through plain intermediate formats,
// PPM or a small raw layout shared with the Python script, so one set of comparison helpers serves
// all the tools. Tests that need an outside program skip themselves when it is absent, while those
// using giflib run regardless.
const std::string kPython = "/usr/bin/python3";  // Debian's, which has Pillow
const std::string kPillowTool = std::string(IMAGETEST_DIR) + "/pillow_tool.py";
const std::string kConvert = "/usr/bin/convert";
const std::string kIdentify = "/usr/bin/identify";
const std::string kPcxToPpm = "/usr/bin/pcxtoppm";
const std::string kPpmToPcx = "/usr/bin/ppmtopcx";
const std::string kPamToGif = "/usr/bin/pamtogif";

bool Executable(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

// The static makes the probe run once per process, however many tests ask. Python is started only
// if the interpreter is executable, and the import must succeed too, as Python can be present
// without PIL.
bool HavePillow() {
  static const bool have =
      Executable(kPython) && std::system((kPython + " -c 'import PIL' 2>/dev/null").c_str()) == 0;
  return have;
}

// A macro rather than a function because GTEST_SKIP returns from the function it is written in:
// used directly in a test body it ends that test, while inside a helper it would end only the
// helper.
#define REQUIRE_TOOL(ok, what) \
  if (!(ok)) GTEST_SKIP() << what << " is not installed"

// True only for exit status 0. The stderr redirection is appended at the very end, so a command
// may already carry its own "> file" for stdout.
bool Shell(const std::string& command) {
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// Quotes a path for the shell so that spaces and special characters pass unchanged. Nothing inside
// is escaped, so the string must not itself contain a single quote.
std::string Q(const std::string& s) {
  return "'" + s + "'";
}

// What a picture looks like in 8-bit RGB: each index's colour times 4.
Bytes RgbOf(const std::vector<uint8_t>& pixels, const Bytes& colors) {
  Bytes out;
  // Index 5 takes bytes 15, 16 and 17 of the colour table. The at() call throws if the table is
  // too short for an index, instead of reading past its end.
  for (uint8_t i : pixels)
    for (int k = 0; k < 3; ++k) out.push_back(colors.at(3u * i + k));
  return out;
}
Bytes RgbOf(const Picture& p) {
  return RgbOf(p.pixels, FileColors(p.palette));
}

// The screen of a run shown in RGB, from its DAC.
Bytes RgbOf(const Result& r, int width, int height) {
  // Collects just the top-left width x height part, row by row, since the screen mode can be
  // larger than the picture. The order matches Picture::pixels.
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(r.pixel(x, y));
  return RgbOf(pixels, FileColors(r.palette));
}

// The default value, 0 x 0 with no bytes, doubles as the failure result: a comparison with a real
// picture then fails on the width.
struct RgbImage {
  int width = 0, height = 0;
  Bytes rgb;
};

// A binary PPM (P6, maxval 255).
RgbImage ReadPpm(const Bytes& f) {
  RgbImage im;
  // The text header is parsed from a copy of at most 64 bytes, which keeps the pixel data out of
  // the string stream; min() covers files shorter than that.
  std::string head(f.begin(), f.begin() + static_cast<long>(std::min<size_t>(f.size(), 64)));
  std::istringstream in(head);
  std::string magic;
  int maxval = 0;
  in >> magic >> im.width >> im.height >> maxval;
  // An empty or cut header also ends here, because the failed extraction leaves maxval different
  // from 255.
  if (magic != "P6" || maxval != 255) return {};
  // After maxval the stream stands on the one whitespace byte that ends the header. For "P6", "160
  // 120", "255" on three lines tellg() gives 14, the last newline is byte 14 and the pixels start
  // at 15.
  const size_t start = static_cast<size_t>(in.tellg()) + 1;
  im.rgb.assign(f.begin() + static_cast<long>(start), f.end());
  return im;
}

// The colours are the 6-bit palette values times 4, so a program that keeps them exactly gives a
// file whose colours lose nothing when reduced to 6 bits again.
Bytes MakePpm(const Picture& p) {
  const std::string head =
      "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
  Bytes out(head.begin(), head.end());
  const Bytes rgb = RgbOf(p);
  out.insert(out.end(), rgb.begin(), rgb.end());
  return out;
}

RgbImage ImageMagickRgb(const std::string& path, const TempDir& dir) {
  const std::string out = dir.path("im.ppm");
  // "-depth 8" yields the maxval of 255 that ReadPpm insists on, and the "ppm:" prefix fixes the
  // output format whatever the file name says.
  if (!Shell(kConvert + " " + Q(path) + " -depth 8 " + Q("ppm:" + out))) return {};
  return ReadPpm(ReadBytes(out));
}

// An empty mode means that decoding failed, so callers check the mode before they look at the
// other fields.
struct PillowImage {
  std::string mode;
  int width = 0, height = 0;
  Bytes palette, pixels;
};

PillowImage PillowDecode(const std::string& path, const TempDir& dir) {
  const std::string out = dir.path("pillow.raw");
  PillowImage im;
  if (!Shell(kPython + " " + Q(kPillowTool) + " decode " + Q(path) + " " + Q(out))) return im;
  const Bytes f = ReadBytes(out);
  // Layout of the raw file: one text line with mode, width and height, then 768 palette bytes,
  // then one index per pixel. Only the first newline is a separator, as later bytes may also have
  // the value 10.
  const auto eol = std::find(f.begin(), f.end(), '\n');
  std::istringstream head(std::string(f.begin(), eol));
  head >> im.mode >> im.width >> im.height;
  im.palette.assign(eol + 1, eol + 1 + 768);
  im.pixels.assign(eol + 1 + 768, f.end());
  return im;
}

// The input for the script mirrors the decode layout but has no mode: a "width height" line, 768
// colour bytes, then the indices. The input file has a fixed name in dir, so a second call with
// the same dir replaces it.
bool PillowEncode(const std::string& kind, const Picture& p, const std::string& out,
                  const TempDir& dir) {
  const std::string head = std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
  Bytes raw(head.begin(), head.end());
  const Bytes colors = FileColors(p.palette);
  raw.insert(raw.end(), colors.begin(), colors.end());
  raw.insert(raw.end(), p.pixels.begin(), p.pixels.end());
  WriteBytes(dir.path("pillow_in.raw"), raw);
  return Shell(kPython + " " + Q(kPillowTool) + " encode " + kind + " " +
               Q(dir.path("pillow_in.raw")) + " " + Q(out));
}

struct Named {
  std::string name;
  Picture picture;
};

// What the GIF writer is checked with: ordinary pictures, pictures that force clear codes,
// every code-width change (with the end code written at the narrower width after 255, 767
// and 1791 codes) and a stream that ends exactly at a sub-block.
std::vector<Named> GifCases() {
  std::vector<Named> cases = {{"Mandelbrot", Mandelbrot(160, 120)},
                              {"noise", Noise(200, 150, 21)},
                              {"one colour", Solid(50, 40, 77)},
                              {"1 x 1", Solid(1, 1, 250)},
                              {"letter F", LetterF()},
                              {"sub-block boundary", Noise(2557, 2, 7)}};
  // The table runs from code 258 up to the one that receives 4096, which is 3839 string codes. So
  // 3839 pixels just fill it, and 3840 put one more code behind a second clear code.
  for (int n : {254, 255, 256, 767, 768, 1791, 1792, 3839, 3840})
    cases.push_back({"walk of " + std::to_string(n), DistinctPairWalk(n)});
  // Five full tables take 5 x 3839 = 19195 codes, leaving 255 for the sixth; the 1945-pixel width
  // makes this 10 rows.
  cases.push_back({"9-bit end code ending on a byte", DistinctPairWalk(19450, 1945)});
  return cases;
}

// The 1 x 1 picture has the value 250 (0xFA), whose top two bits are set, so even this single
// pixel needs a count byte in front of it. Width 7 is there because PCX lines are conventionally
// of even length.
std::vector<Named> PcxCases() {
  return {{"Mandelbrot", Mandelbrot(160, 120)}, {"noise", Noise(200, 150, 21)},
          {"one colour", Solid(50, 40, 77)},    {"1 x 1", Solid(1, 1, 250)},
          {"odd width", Noise(7, 3, 2)},        {"letter F", LetterF()}};
}

TEST(OurGif, Giflib) {
  for (const Named& c : GifCases()) {
    SCOPED_TRACE(c.name);
    const Decoded d = DecodeWithGiflib(SaveGIF(c.picture));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.screen_w, c.picture.width);
    EXPECT_EQ(d.width, c.picture.width);
    EXPECT_EQ(d.height, c.picture.height);
    // Indices and colour table are compared separately: an RGB comparison alone would accept a
    // renumbered palette.
    EXPECT_EQ(d.pixels, c.picture.pixels);
    EXPECT_EQ(d.colors, FileColors(c.picture.palette));
  }
}

TEST(OurGif, Pillow) {
  REQUIRE_TOOL(HavePillow(), "Pillow for " + kPython);
  for (const Named& c : GifCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.path("ours.gif"), SaveGIF(c.picture));
    const PillowImage im = PillowDecode(dir.path("ours.gif"), dir);
    // Must stop the case here: after a failed decode the remaining fields are empty. "P" also
    // shows that the indices were read as palette entries and not converted to RGB.
    ASSERT_EQ(im.mode, "P");
    EXPECT_EQ(im.width, c.picture.width);
    EXPECT_EQ(im.height, c.picture.height);
    EXPECT_EQ(im.pixels, c.picture.pixels);
    EXPECT_EQ(im.palette, FileColors(c.picture.palette));
  }
}

TEST(OurGif, ImageMagick) {
  REQUIRE_TOOL(Executable(kConvert), "ImageMagick's convert");
  for (const Named& c : GifCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.path("ours.gif"), SaveGIF(c.picture));
    const RgbImage im = ImageMagickRgb(dir.path("ours.gif"), dir);
    EXPECT_EQ(im.width, c.picture.width);
    EXPECT_EQ(im.height, c.picture.height);
    // The conversion goes through PPM, which has no palette, so only the final colours can be
    // compared, not the indices.
    EXPECT_EQ(im.rgb, RgbOf(c.picture));
  }
}

TEST(OurPcx, Pillow) {
  REQUIRE_TOOL(HavePillow(), "Pillow for " + kPython);
  for (const Named& c : PcxCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.path("ours.pcx"), SavePCX(c.picture));
    const PillowImage im = PillowDecode(dir.path("ours.pcx"), dir);
    ASSERT_EQ(im.mode, "P");
    EXPECT_EQ(im.width, c.picture.width);
    EXPECT_EQ(im.height, c.picture.height);
    EXPECT_EQ(im.pixels, c.picture.pixels);
    EXPECT_EQ(im.palette, FileColors(c.picture.palette));
  }
}

TEST(OurPcx, ImageMagick) {
  REQUIRE_TOOL(Executable(kConvert), "ImageMagick's convert");
  for (const Named& c : PcxCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.path("ours.pcx"), SavePCX(c.picture));
    const RgbImage im = ImageMagickRgb(dir.path("ours.pcx"), dir);
    EXPECT_EQ(im.width, c.picture.width);
    EXPECT_EQ(im.height, c.picture.height);
    EXPECT_EQ(im.rgb, RgbOf(c.picture));
  }
}

TEST(OurPcx, Netpbm) {
  REQUIRE_TOOL(Executable(kPcxToPpm), "netpbm's pcxtoppm");
  for (const Named& c : PcxCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.path("ours.pcx"), SavePCX(c.picture));
    // pcxtoppm writes to stdout, hence the redirection. A nonzero exit ends the test before a
    // partial output file is read.
    ASSERT_TRUE(Shell(kPcxToPpm + " " + Q(dir.path("ours.pcx")) + " > " + Q(dir.path("o.ppm"))));
    const RgbImage im = ReadPpm(ReadBytes(dir.path("o.ppm")));
    EXPECT_EQ(im.width, c.picture.width);
    EXPECT_EQ(im.height, c.picture.height);
    EXPECT_EQ(im.rgb, RgbOf(c.picture));
  }
}

// A picture that uses all 256 colours, so that other programs write a 256-entry table.
Picture AllColours() {
  // The picture has 128 x 80 = 10240 pixels; the loop overwrites the first 256 of them, the top
  // two rows, with the values 0 to 255 in order.
  Picture p = Mandelbrot(128, 80);
  for (int i = 0; i < 256; ++i) p.pixels[i] = static_cast<uint8_t>(i);
  return p;
}

// Shows a file made by another program and checks size, mode and colours on the screen.
Result Show(const std::string& kind, const Bytes& file) {
  // Only runs the reader and returns the outcome; the checks are left to the callers. The kind
  // must be "gif" or "pcx", since it also forms the file name that the run opens.
  return RunWithFiles(
      [kind] {
        if (kind == "gif")
          DisplayGIFFile("other.gif", 0);
        else
          DisplayPCXFile("other.pcx", 0);
        return 0;
      },
      {{"other." + kind, file}});
}

void ExpectShownGif(const Bytes& file, const Picture& source) {
  const Result r = Show("gif", file);
  // ASSERT in a helper returns from the helper only, so the calling test goes on with its next
  // case.
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.mode, 0);
  // Compared as RGB because another program is free to number its colours differently from the
  // source.
  EXPECT_EQ(RgbOf(r, source.width, source.height), RgbOf(source));
  // Indices and colour table as giflib reads them.
  const Decoded d = DecodeWithGiflib(file);
  ASSERT_TRUE(d.ok) << d.error;
  std::vector<uint8_t> shown;
  // giflib gives the pixels of the image rectangle alone, so its left and top offsets are added to
  // find them on the screen.
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) shown.push_back(r.pixel(d.left + x, d.top + y));
  EXPECT_EQ(shown, d.pixels);
  // The DAC keeps six bits per component, so the two low bits of the file's values are lost: 0xFF
  // becomes 63 and is given back as 0xFC.
  EXPECT_EQ(FileColors(r.palette), [&] {
    Bytes c = d.colors;
    for (uint8_t& v : c) v = static_cast<uint8_t>(v & 0xFC);
    return c;
  }());
}

void ExpectShownPcx(const Bytes& file, const Picture& source) {
  const Result r = Show("pcx", file);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.mode, 0);
  EXPECT_EQ(RgbOf(r, source.width, source.height), RgbOf(source));
  // For a 127-pixel line padded to 128 bytes, this is the place where the padding byte would show
  // up.
  EXPECT_EQ(r.pixel(source.width, 0), 0) << "nothing beyond the image's width";
  // The palette block closes the file.
  const Bytes block(file.end() - 768, file.end());
  // No masking here, unlike for GIF: all 256 colours are in use and come from values that are
  // multiples of 4, so the block must match exactly.
  EXPECT_EQ(FileColors(r.palette), block);
}

TEST(OtherGif, ImageMagickGif87aAndGif89a) {
  REQUIRE_TOOL(Executable(kConvert), "ImageMagick's convert");
  const Picture p = AllColours();
  TempDir dir;
  WriteBytes(dir.path("src.ppm"), MakePpm(p));
  for (auto [format, version] : {std::pair{"GIF87", "GIF87a"}, {"GIF", "GIF89a"}}) {
    SCOPED_TRACE(version);
    const std::string out = dir.path(std::string(format) + ".gif");
    // The prefix before the colon chooses the GIF version; the file extension is the same for
    // both.
    ASSERT_TRUE(Shell(kConvert + " " + Q(dir.path("src.ppm")) + " " + Q(format + (":" + out))));
    const Bytes f = ReadBytes(out);
    // Guarantees that the fixed offsets below exist. The image records start at 6 + 7 + 768 = 781
    // when the file has a 256-entry colour table.
    ASSERT_GT(f.size(), 800u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 6), version);
    if (std::string(version) == "GIF89a") {
      EXPECT_EQ(Bytes(f.begin() + 781, f.begin() + 783), (Bytes{0x21, 0xF9}))
          << "a graphics control extension before the image";
    }
    ExpectShownGif(f, p);
  }
}

TEST(OtherGif, Pillow) {
  REQUIRE_TOOL(HavePillow(), "Pillow for " + kPython);
  const Picture p = AllColours();
  TempDir dir;
  ASSERT_TRUE(PillowEncode("gif", p, dir.path("pil.gif"), dir));
  ExpectShownGif(ReadBytes(dir.path("pil.gif")), p);
}

TEST(OtherGif, Netpbm) {
  REQUIRE_TOOL(Executable(kPamToGif), "netpbm's pamtogif");
  const Picture p = AllColours();
  TempDir dir;
  WriteBytes(dir.path("src.ppm"), MakePpm(p));
  ASSERT_TRUE(Shell(kPamToGif + " " + Q(dir.path("src.ppm")) + " > " + Q(dir.path("nb.gif"))));
  ExpectShownGif(ReadBytes(dir.path("nb.gif")), p);
}

TEST(OtherPcx, ImageMagickWithResolutionZero) {
  REQUIRE_TOOL(Executable(kConvert), "ImageMagick's convert");
  for (const Picture& p : {AllColours(), [] {
                             Picture odd =
                                 AllColours();  // odd width: lines padded to an even length
                             odd.width = 127;
                             // Cutting to 10160 pixels reflows the rows, so the picture is skewed,
                             // but the first 256 pixels survive and all colours stay in use.
                             odd.pixels.resize(127 * 80);
                             return odd;
                           }()}) {
    SCOPED_TRACE(p.width);
    TempDir dir;
    WriteBytes(dir.path("src.ppm"), MakePpm(p));
    // "-type Palette" asks for an indexed image, which the single 8-bit plane checked below
    // depends on.
    ASSERT_TRUE(
        Shell(kConvert + " " + Q(dir.path("src.ppm")) + " -type Palette " + Q(dir.path("im.pcx"))));
    const Bytes f = ReadBytes(dir.path("im.pcx"));
    ASSERT_GT(f.size(), 128u + 769u);
    EXPECT_EQ(f[1], 5);
    EXPECT_EQ(f[3], 8);
    EXPECT_EQ(f[65], 1) << "one plane";
    EXPECT_EQ(f[12] | f[13] << 8, 0) << "Hres";
    ExpectShownPcx(f, p);
  }
}

TEST(OtherPcx, PillowWith100Dpi) {
  REQUIRE_TOOL(HavePillow(), "Pillow for " + kPython);
  Picture odd = AllColours();
  odd.width = 127;
  odd.pixels.resize(127 * 80);
  for (const Picture& p : {AllColours(), odd}) {
    SCOPED_TRACE(p.width);
    TempDir dir;
    ASSERT_TRUE(PillowEncode("pcx", p, dir.path("pil.pcx"), dir));
    const Bytes f = ReadBytes(dir.path("pil.pcx"));
    ASSERT_GT(f.size(), 128u + 769u);
    // Confirms that the file really carries a resolution different from the picture's 128 or 127
    // pixels, so a reader taking its size from this field would be caught.
    EXPECT_EQ(f[12] | f[13] << 8, 100) << "Hres";
    ExpectShownPcx(f, p);
  }
}

TEST(OtherPcx, Netpbm) {
  REQUIRE_TOOL(Executable(kPpmToPcx), "netpbm's ppmtopcx");
  const Picture p = AllColours();
  TempDir dir;
  WriteBytes(dir.path("src.ppm"), MakePpm(p));
  ASSERT_TRUE(
      Shell(kPpmToPcx + " -8bit " + Q(dir.path("src.ppm")) + " > " + Q(dir.path("nb.pcx"))));
  ExpectShownPcx(ReadBytes(dir.path("nb.pcx")), p);
}

// Small files made once by those programs, kept with the tests (also seeds for fuzzing).
TEST(Fixtures, FilesOfOtherProgramsAreShown) {
  const std::filesystem::path dir = std::filesystem::path(IMAGETEST_DIR) / "fixtures";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string ext = entry.path().extension().string();
    // Other files may lie in the folder; they are neither shown nor counted.
    if (ext != ".gif" && ext != ".pcx") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++seen;
    const Bytes f = ReadBytes(entry.path().string());
    const Result r = Show(ext.substr(1), f);
    ASSERT_EQ(r.status, 0) << r.out;
    if (ext == ".gif") {
      const Decoded d = DecodeWithGiflib(f);
      ASSERT_TRUE(d.ok);
      std::vector<uint8_t> shown;
      for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) shown.push_back(r.pixel(d.left + x, d.top + y));
      EXPECT_EQ(shown, d.pixels);
    } else {
      Bytes block(f.end() - 768, f.end());
      // These palettes may have low bits set, which the 6-bit DAC cannot hold, so they are masked
      // before the comparison.
      for (uint8_t& v : block) v = static_cast<uint8_t>(v & 0xFC);
      EXPECT_EQ(FileColors(r.palette), block);
    }
  }
  // Without this count the test would pass on a folder that holds no images.
  EXPECT_GE(seen, 4);
}

}  // namespace
}  // namespace imagetest
