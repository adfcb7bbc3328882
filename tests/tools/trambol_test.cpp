// TRAMBOL turns a PCX file into a GIF of the same pixels and of the palette as the DAC holds
// it, shows it on request, and refuses what the screen cannot hold.
#include <gtest/gtest.h>

#include "platform/screen.h"
#include "tests/tools/fixtures.h"
#include "tools/tools.h"

namespace {

using namespace toolstest;
using pc::testing::exit_byte;

// Converts `pcx` (as "in.pcx") and checks the GIF against an independent reading of the PCX:
// same size and pixels, each palette byte with its two low bits cleared.
testsupport::DecodedImage ExpectConverts(const Bytes& pcx, const std::vector<std::string>& flags) {
  const testsupport::DecodedImage source = testsupport::decode_pcx(pcx);
  EXPECT_TRUE(source.ok) << source.error;
  std::vector<std::string> args = flags;
  args.push_back("in");
  // The input holds one Enter and then an X. The tool's single read takes the Enter, so X must be
  // next; a second read would eat it.
  const ToolRun run = RunTool(trambol_run, "TRAMBOL", args, {{"in.pcx", pcx}}, "\nX");
  EXPECT_EQ(run.result.out, kTrambolBanner + kPress);
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.next_stdin, 'X') << "one wait for Enter";
  EXPECT_EQ(run.clock_ms, 1000u) << "the one-second pause";
  EXPECT_FALSE(run.result.graphics) << "text mode at the end";
  EXPECT_EQ(run.paths, (std::set<std::string>{"in.pcx", "in.GIF"}));
  const testsupport::DecodedImage gif = testsupport::decode_gif(run.file("in.GIF"));
  EXPECT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.screen_width, source.width);
  EXPECT_EQ(gif.screen_height, source.height);
  EXPECT_EQ(gif.left, 0);
  EXPECT_EQ(gif.top, 0);
  EXPECT_EQ(gif.width, source.width);
  EXPECT_EQ(gif.height, source.height);
  EXPECT_TRUE(gif.pixels == source.pixels) << "pixels differ";
  Bytes cleared = source.palette;
  // The DAC keeps six bits of each component: 255 goes in as 63 and comes back as 252, 5 goes in
  // as 1 and comes back as 4.
  for (uint8_t& v : cleared) v &= 0xFC;
  EXPECT_EQ(gif.palette, cleared);
  // The PCX is drawn once, and once more from the GIF with -c.
  const bool check = std::any_of(flags.begin(), flags.end(),
                                 [](const std::string& f) { return f == "-c" || f == "-C"; });
  // Widened before the product. For 37 x 23 this is 851 pixels, and 1702 are plotted with -c.
  const uint64_t pixels = static_cast<uint64_t>(source.width) * source.height;
  EXPECT_EQ(run.result.plotted, check ? 2 * pixels : pixels);
  // Larger images are not compared with the screen. The GIF serves as the reference even without
  // -c, since clearing the two low bits does not change a palette byte divided by 4.
  if (source.width <= 1024 && source.height <= 768) ExpectShown(run.result, gif);
  return gif;
}

TEST(TrambolConverts, PcxFromImageMagick) {
  std::string why;
  const std::optional<Bytes> pcx = ImageMagickFile(TestPicture(37, 23), "pcx", why);
  if (!pcx) GTEST_SKIP() << why;
  const testsupport::DecodedImage gif = ExpectConverts(*pcx, {});
  // The palette holds 255s; the GIF keeps them as 252.
  const testsupport::DecodedImage source = testsupport::decode_pcx(*pcx);
  // The first 255 in the source palette gives the offset to look up in the GIF's palette; the
  // assertion keeps the end iterator from being used as an offset.
  const auto at = std::find(source.palette.begin(), source.palette.end(), 0xFF);
  ASSERT_NE(at, source.palette.end());
  EXPECT_EQ(gif.palette.at(at - source.palette.begin()), 0xFC);
  ExpectConverts(*pcx, {"-c"});
}

TEST(TrambolConverts, PcxFromPillowWithItsResolution) {
  std::string why;
  const std::optional<Bytes> pcx = PillowFile(TestPicture(37, 23), "pcx", why);
  if (!pcx) GTEST_SKIP() << why;
  ExpectConverts(*pcx, {"-C"});
}

TEST(TrambolConverts, LargeImageLosslessly) {
  // 3,000,000 pixels, too big for the screen comparison in ExpectConverts; the pixels are checked
  // against the picture itself as well as against the decoded PCX.
  const testsupport::DecodedImage gif = ExpectConverts(EncodePcx(TestPicture(2000, 1500)), {});
  EXPECT_EQ(gif.pixels, TestPicture(2000, 1500).pixels);
  // 8192 is the longest side the tool accepts, tried once in each direction. With a width of 1,
  // EncodePcx pads each line to two bytes, and the padding must not turn into pixels.
  ExpectConverts(EncodePcx(TestPicture(8192, 1)), {"-c"});
  ExpectConverts(EncodePcx(TestPicture(1, 8192)), {});
}

TEST(TrambolConverts, PcxWithoutPaletteGetsTheModesPalette) {
  const Picture picture = TestPicture(6, 5);
  const ToolRun run =
      RunTool(trambol_run, "TRAMBOL", {"bare.pcx"}, {{"bare.pcx", EncodePcx(picture, false)}});
  EXPECT_EQ(run.result.status, 0);
  const testsupport::DecodedImage gif = testsupport::decode_gif(run.file("bare.GIF"));
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.pixels, picture.pixels);
  // Checked before the loop, which indexes up to 3 * 255 + 2 = 767.
  ASSERT_EQ(gif.palette.size(), 768u);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gif.palette[3 * i], pc::default_palette()[i].r * 4);
    EXPECT_EQ(gif.palette[3 * i + 1], pc::default_palette()[i].g * 4);
    EXPECT_EQ(gif.palette[3 * i + 2], pc::default_palette()[i].b * 4);
  }
}

TEST(TrambolConverts, VerboseReportComesFirstAndWaits) {
  // The header's resolution is reported as it is; the size comes from X2 and Y2.
  const ToolRun run = RunTool(trambol_run, "TRAMBOL", {"-v", "a"},
                              {{"a.pcx", EncodePcx(TestPicture(6, 5), true, 300, 200)}}, "\n\nX");
  // X2 and Y2 are the last column and row, so 6 x 5 gives 5 and 4. Six is even, so the line length
  // needs no padding.
  EXPECT_EQ(run.result.out, kTrambolBanner + kPress +
                                "PCX Image Information for file: a.pcx\n\n"
                                "\tVersion: 5\n"
                                "\tCompression: RLL\n"
                                "\tBits Per Pixel: 8\n"
                                "\tX1: 0\n"
                                "\tY1: 0\n"
                                "\tX2: 5\n"
                                "\tY2: 4\n"
                                "\tHoriz Resolution: 300\n"
                                "\tVert  Resolution: 200\n"
                                "\tVMode: 0\n"
                                "\tNumber of Planes: 1\n"
                                "\tBytes Per Scan Line One Plane: 6\n" +
                                kHitEnter);
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.next_stdin, 'X') << "two waits for Enter";
  const testsupport::DecodedImage gif = testsupport::decode_gif(run.file("a.GIF"));
  EXPECT_EQ(gif.width, 6);
  EXPECT_EQ(gif.height, 5);
}

TEST(TrambolConverts, TwoNamesConvertTheSecond) {
  const Bytes pcx = EncodePcx(TestPicture(6, 5));
  // trambol_run keeps the last name it meets and shows the help only from the third on. The
  // absence of a.GIF shows that the first name was passed over.
  const ToolRun run = RunTool(trambol_run, "TRAMBOL", {"a", "b"}, {{"a.pcx", pcx}, {"b.pcx", pcx}});
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.paths, (std::set<std::string>{"a.pcx", "b.pcx", "b.GIF"}));
}

TEST(TrambolConverts, ImageBeyondTheScreenStoreIsRefused) {
  struct Case {
    int width, height;
  };
  // One past the limit, on each side in turn, because trambol_run tests width and height
  // separately.
  for (const Case c : {Case{8193, 1}, Case{1, 8193}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Picture picture = PlainPicture(c.width, c.height, 7);
    const ToolRun run = RunTool(trambol_run, "TRAMBOL", {"big"}, {{"big.pcx", EncodePcx(picture)}});
    // The size is tested after the PCX has been displayed but before WriteGIFFile, so the usual
    // texts come first and no output file is opened.
    EXPECT_EQ(run.result.out, kTrambolBanner + kPress + "Error - image of " +
                                  std::to_string(c.width) + " x " + std::to_string(c.height) +
                                  " pixels too large to convert, at most 8192 x 8192\n");
    EXPECT_EQ(run.result.status, exit_byte(-3));
    EXPECT_FALSE(run.result.graphics);
    EXPECT_EQ(run.paths, std::set<std::string>{"big.pcx"}) << "no GIF written";
  }
  // X2 = 0xFFFF: a width of 65536, which no GIF holds, read as 0.
  Bytes wide = EncodePcx(TestPicture(6, 5));
  // Bytes 8 and 9 hold X2. With X1 = 0 the width is 0xFFFF - 0 + 1 = 65536, which wraps to 0 in 16
  // bits, so it passes the upper limit and is caught by the test for zero.
  wide[8] = wide[9] = 0xFF;
  const ToolRun run = RunTool(trambol_run, "TRAMBOL", {"wide"}, {{"wide.pcx", wide}});
  EXPECT_EQ(run.result.out, kTrambolBanner + kPress +
                                "Error - image of 0 x 5 pixels cannot be converted: a GIF holds "
                                "1 to 65535 a side\n");
  EXPECT_EQ(run.result.status, exit_byte(-3));
  EXPECT_EQ(run.paths, std::set<std::string>{"wide.pcx"}) << "no GIF written";
}

TEST(TrambolConverts, FailuresOfTheLibraryEndWithTheirStatus) {
  const Bytes good = EncodePcx(TestPicture(6, 5));
  Bytes moved = good;
  moved[4] = 1;  // X1
  // The header takes 128 bytes, which leaves 12 for the image. No two neighbours are alike, so
  // each row of 6 needs at least 6 bytes and the data ends by the third row.
  const Bytes cut(good.begin(), good.begin() + 140);
  struct Case {
    std::map<std::string, Bytes> files;
    std::string out;
    int status;
  };
  // 200 bytes suffice for a header but do not start with 0x0A; 100 bytes start right but fall
  // short of 128. The entry "a.GIF/x" makes a folder named a.GIF, so the output file cannot be
  // created.
  const Case cases[] = {
      {{{"a.pcx", Bytes(200, 'x')}}, "Error not a PCX file\n", -5},
      {{{"a.pcx", Bytes(100, 0x0A)}}, "Error reading PCX file header\n", -4},
      {{{"a.pcx", moved}}, "Error PCC file not PCX file\n", -11},
      {{{"a.pcx", cut}}, "Scanline corrupt in PCX file\n", -6},
      {{{"a.pcx", good}, {"a.GIF/x", {}}}, "Could not open output GIF file\n", -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const ToolRun run = RunTool(trambol_run, "TRAMBOL", {"-c", "a"}, c.files);
    EXPECT_EQ(run.result.out, kTrambolBanner + kPress + c.out);
    EXPECT_EQ(run.result.status, exit_byte(c.status));
    EXPECT_EQ(run.file("a.GIF"), Bytes{}) << "no GIF written";
  }
}

}  // namespace
