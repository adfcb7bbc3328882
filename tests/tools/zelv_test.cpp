// ZELV shows files of the system's own writers and of independent ones exactly as they hold
// them, finds a file whatever the case of its name, and prints the header reports.
#include <gtest/gtest.h>

#include "tests/tools/fixtures.h"
#include "tools/tools.h"

namespace {

using namespace toolstest;
using pc::testing::exit_byte;

testsupport::DecodedImage Decode(const Bytes& file, const std::string& format) {
  return format == "gif" ? testsupport::decode_gif(file) : testsupport::decode_pcx(file);
}

// The file is shown as an independent decoder reads it, after one wait for Enter.
void ExpectZelvShows(const Bytes& file, const std::string& format) {
  SCOPED_TRACE(format);
  const testsupport::DecodedImage image = Decode(file, format);
  // An undecodable file ends only this helper, not the test that called it, so the next format is
  // still tried.
  ASSERT_TRUE(image.ok) << image.error;
  const ToolRun run =
      RunTool(zelv_run, "ZELV", {"picture." + format}, {{"picture." + format, file}}, "\nX");
  EXPECT_EQ(run.result.out, kZelvBanner + kPress);
  EXPECT_EQ(run.result.status, 0);
  EXPECT_FALSE(run.result.graphics) << "text mode at the end";
  EXPECT_EQ(run.next_stdin, 'X') << "one wait for Enter";
  EXPECT_EQ(run.clock_ms, 1000u) << "the one-second pause";
  // Checked although the run has gone back to text mode, so the result must still hold the picture
  // last shown.
  ExpectShown(run.result, image);
}

TEST(ZelvShows, FilesTheSystemWrote) {
  // The width is odd, so a PCX line may carry a padding byte, which must not be shown.
  const Picture picture = TestPicture(37, 23);
  ExpectZelvShows(SystemGif(picture), "gif");
  ExpectZelvShows(SystemPcx(picture), "pcx");
}

TEST(ZelvShows, FilesImageMagickWrote) {
  const Picture picture = TestPicture(37, 23);
  std::string why;
  for (const std::string format : {"gif", "pcx"}) {
    const std::optional<Bytes> file = ImageMagickFile(picture, format, why);
    // The skip leaves the whole test. When only the PCX cannot be made, the GIF has already been
    // checked.
    if (!file) GTEST_SKIP() << why;
    ExpectZelvShows(*file, format);
  }
}

TEST(ZelvShows, FilesPillowWrote) {
  const Picture picture = TestPicture(37, 23);
  std::string why;
  for (const std::string format : {"gif", "pcx"}) {
    const std::optional<Bytes> file = PillowFile(picture, format, why);
    if (!file) GTEST_SKIP() << why;
    ExpectZelvShows(*file, format);
  }
}

TEST(ZelvShows, FileFoundWhateverTheCaseOfItsName) {
  // Each file is one colour, so the colour shown tells which file was opened.
  const auto pcx = [](uint8_t color) { return EncodePcx(PlainPicture(4, 3, color)); };
  const Bytes gif2 = SystemGif(PlainPicture(4, 3, 2));
  struct Case {
    std::map<std::string, Bytes> files;
    std::string arg;
    int shown;
  };
  // With two spellings on disk the choice must not depend on directory order: 'P' (0x50) sorts
  // before 'p' (0x70), so PHoto.pcx wins over phOTO.pcx. The entries with a slash check that
  // folders are matched without regard to case too, and "photo.pcx/x" puts a folder where the PCX
  // file would be.
  const Case cases[] = {
      {{{"photo.pcx", pcx(1)}}, "photo", 1},
      {{{"PHOTO.PCX", pcx(1)}}, "photo", 1},
      {{{"Photo.Gif", gif2}}, "photo", 2},
      {{{"photo.gif", gif2}, {"Photo.pcx", pcx(1)}}, "photo", 1},  // PCX is looked for first
      {{{"photo.GIF", gif2}}, "PHOTO.gif", 2},
      {{{"photo.pcx", pcx(3)}, {"PHOTO.PCX", pcx(1)}}, "photo", 3},      // as typed first
      {{{"PHoto.pcx", pcx(1)}, {"photo.pcx", pcx(3)}}, "photo.pcx", 3},  // then as typed
      {{{"PHoto.pcx", pcx(1)}, {"phOTO.pcx", pcx(3)}}, "photo.pcx", 1},  // then byte order
      {{{"Pics/Photo.PCX", pcx(1)}}, "pics/photo", 1},
      {{{"Pics/Photo.PCX", pcx(1)}}, "PICS/PHOTO.PCX", 1},
      {{{"my.pcx/photo.pcx", pcx(1)}}, "my.pcx/photo", 1},           // the library adds ".pcx"
      {{{"photo.pcx/x", pcx(1)}, {"photo.gif", gif2}}, "photo", 2},  // a folder is no file
      {{{"a.pcx.gif", gif2}}, "a.pcx.gif", 2},                       // the final extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg + " with " + c.files.begin()->first);
    const ToolRun run = RunTool(zelv_run, "ZELV", {c.arg}, c.files);
    EXPECT_EQ(run.result.out, kZelvBanner + kPress);
    EXPECT_EQ(run.result.status, 0);
    ASSERT_FALSE(run.result.screen.empty());
    // Opposite corners of the 4 x 3 picture, so a picture drawn only in part does not pass by its
    // first pixel alone.
    EXPECT_EQ(run.result.pixel(0, 0), c.shown);
    EXPECT_EQ(run.result.pixel(3, 2), c.shown);
  }
}

// The reports name the file in upper case, as ZELV uses the name, whatever its case on disk;
// with -v ZELV waits for Enter twice.
TEST(ZelvShows, VerboseReportsAndTwoWaits) {
  const Picture picture = TestPicture(37, 23);
  const Bytes gif = SystemGif(picture);
  // Three spellings meet here: sys.gif is typed, Sys.gif lies on disk and SYS.GIF is printed. The
  // first Enter answers the report's prompt, the second ends the display, and X stays unread.
  const ToolRun g = RunTool(zelv_run, "ZELV", {"-v", "sys.gif"}, {{"Sys.gif", gif}}, "\n\nX");
  // In the GIF format the low three bits of the screen's packed field give the palette size: 0xD7
  // ends in 7, so 2^(7+1) = 256 colours. The image's own packed field is 0, so it brings no
  // palette of its own and is not interlaced.
  EXPECT_EQ(g.result.out, kZelvBanner + kPress +
                              "GIF Image Information for file: SYS.GIF\n\n"
                              "\tVersion: GIF87a\n"
                              "\tLogical Screen Width:  37\n"
                              "\tLogical Screen Height: 23\n"
                              "\tPacked Field: 0xD7d\n"
                              "\tBackground Color Index: 0\n"
                              "\tAspect Ratio: 0\n"
                              "\nImage Descriptor Information for file: SYS.GIF\n\n"
                              "\tImage Separator: ,\n"
                              "\tImage Left Position: 0\n"
                              "\tImage Top  Position: 0\n"
                              "\tImage  Width: 37\n"
                              "\tImage Height: 23\n"
                              "\tPacked Field: 0x0d\n" +
                              kHitEnter);
  EXPECT_EQ(g.result.status, 0);
  EXPECT_EQ(g.next_stdin, 'X');
  ExpectShown(g.result, testsupport::decode_gif(gif));

  const Bytes pcx = SystemPcx(picture);
  // The longer switch -Verbose must work as -v does, and the name without extension must lead to
  // Sys.pcx.
  const ToolRun p = RunTool(zelv_run, "ZELV", {"-Verbose", "sys"}, {{"Sys.pcx", pcx}}, "\n\nX");
  // The last column and row are 36 and 22 for 37 x 23. The system's writer puts the picture's size
  // in the resolution fields and leaves the odd line length of 37 unpadded, unlike EncodePcx,
  // which would store 38.
  EXPECT_EQ(p.result.out, kZelvBanner + kPress +
                              "PCX Image Information for file: SYS.PCX\n\n"
                              "\tVersion: 5\n"
                              "\tCompression: RLL\n"
                              "\tBits Per Pixel: 8\n"
                              "\tX1: 0\n"
                              "\tY1: 0\n"
                              "\tX2: 36\n"
                              "\tY2: 22\n"
                              "\tHoriz Resolution: 37\n"
                              "\tVert  Resolution: 23\n"
                              "\tVMode: 0\n"
                              "\tNumber of Planes: 1\n"
                              "\tBytes Per Scan Line One Plane: 37\n" +
                              kHitEnter);
  EXPECT_EQ(p.result.status, 0);
  EXPECT_EQ(p.next_stdin, 'X');
  ExpectShown(p.result, testsupport::decode_pcx(pcx));
}

TEST(ZelvShows, FailuresOfTheLibraryEndWithTheirStatus) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string out;
    int status;
  };
  // Forty bytes are enough for the 13-byte start of a GIF but carry no signature; three bytes
  // carry the start of one and then end. The PCX pair does the same around its 128-byte header.
  // Both short files give -4, so the text tells which reader failed.
  const Case cases[] = {
      {"bad.gif", Bytes(40, 'x'), "Error not a GIF file\n", -15},
      {"BAD.GIF", Bytes{'G', 'I', 'F'}, "Error reading GIF file header\n", -4},
      {"bad.pcx", Bytes(200, 'x'), "Error not a PCX file\n", -5},
      {"bad.pcx", Bytes(10, 0x0A), "Error reading PCX file header\n", -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    // Only "bad" is typed, so the extension on disk decides which reader reports.
    const ToolRun run = RunTool(zelv_run, "ZELV", {"bad"}, {{c.name, c.bytes}});
    EXPECT_EQ(run.result.out, kZelvBanner + kPress + c.out);
    EXPECT_EQ(run.result.status, exit_byte(c.status));
  }
}

}  // namespace
