// Faults once met with files from other programs and in everyday use, each a row: the viewer,
// the converter and the saves as whole programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "imagelib/gif.h"
#include "imagelib/pcx.h"
#include "tests/support/image_support.h"
#include "tests/tools/fixtures.h"
#include "tools/tools.h"

namespace {

using namespace toolstest;
using pc::testing::exit_byte;

// Writing more than this many bytes to one file fails (as on a full disk).
constexpr std::size_t kFileLimit = 20000;
// Called inside the function being run, after the input files are in place; set any earlier, the
// limit would also hit inputs larger than kFileLimit.
void LimitFileSize() {
  imagetest::LimitFileSize(kFileLimit);
}
int TrambolWithSmallFiles(int argc, char** argv) {
  LimitFileSize();
  return trambol_run(argc, argv);
}
// The output out.GIF is a symbolic link to a plain file.
int TrambolIntoALink(int argc, char** argv) {
  // The link is made in the run's own folder just before the tool starts. The row expects status
  // 0, so a failed set-up shows as 99.
  if (symlink("target.bin", "out.GIF") != 0) return 99;
  return trambol_run(argc, argv);
}

const Bytes kOld = {'o', 'l', 'd'};

Bytes Gif(const imagetest::GifSpec& s) {
  return imagetest::BuildGif(s);
}

// An 8 x 4 GIF of colours 0..3 coded at the given minimum code size.
Bytes GifAtCodeSize(unsigned size) {
  imagetest::GifSpec s;
  s.gct = imagetest::FileColors(imagetest::DistinctPalette());
  const unsigned clear = 1u << size;
  // The stream is a clear code, 32 single pixels and the end code, which is clear + 1. At size 2
  // these are 4, then 0 1 2 3 repeated, then 5; colours 0 to 3 are the most that size can code.
  std::vector<unsigned> codes = {clear};
  for (unsigned i = 0; i < 32; ++i) codes.push_back(i % 4);
  codes.push_back(clear + 1);
  s.min_code_size = static_cast<uint8_t>(size);
  s.data = imagetest::SubBlocks(imagetest::PackCodes(codes, size));
  return Gif(s);
}

// Builds a PCX whose header claims the given planes and bits. The line bytes are filler, since the
// rows using it expect a refusal and no picture.
imagetest::PcxSpec PcxLayout(uint8_t planes, uint8_t bits) {
  imagetest::PcxSpec s;
  s.planes = planes;
  s.bits = bits;
  s.lines = Bytes(64, 0x11);
  return s;
}

// One row of the table. number groups rows by fault and is also the key by which Faults() attaches
// the larger files to rows 5 and 9, so renumbering those rows would leave them without input.
struct Fault {
  int number;
  const char* what;
  pc::testing::RunFunction program;
  std::vector<std::string> args;
  std::map<std::string, Bytes> files;
  std::string out;  // after the banner and the first prompt
  int status;
  std::function<void(const ToolRun&)> check = nullptr;
};

std::vector<Fault> Faults() {
  // Each plain picture has its own colour, so the colour on the screen or in the GIF tells which
  // file was read. In the row for fault 8, colour 3 means photo.pcx was chosen and 1 would mean
  // PHOTO.PCX.
  const Bytes gif2 = SystemGif(PlainPicture(4, 3, 2));
  const Bytes pcx1 = EncodePcx(PlainPicture(4, 3, 1));
  const Bytes pcx3 = EncodePcx(PlainPicture(4, 3, 3));
  // Makes a check on two opposite corners of the 4 x 3 picture. An empty screen stops the check
  // before a pixel is read.
  const auto shows = [](int color) {
    return [color](const ToolRun& run) {
      ASSERT_FALSE(run.result.screen.empty());
      EXPECT_EQ(run.result.pixel(0, 0), color);
      EXPECT_EQ(run.result.pixel(3, 2), color);
    };
  };
  // Pixel i was coded as i % 4 and lies at column i % 8, row i / 8: pixel 13 is at (5, 1) with
  // colour 1. The check is the same for each code size, as the size changes the coding and not the
  // picture.
  const auto shows_code_size_picture = [](const ToolRun& run) {
    for (int i = 0; i < 32; ++i) EXPECT_EQ(run.result.pixel(i % 8, i / 8), i % 4) << i;
  };
  const std::string refused_layout = "; only 1 plane of 8 bits per pixel is supported\n";
  // The GIF made from this must exceed kFileLimit, or the write in the row for fault 3 would
  // succeed; a much smaller picture could fit.
  const Picture noise = TestPicture(640, 480);
  std::vector<Fault> f = {
      {1,
       "a folder named like a PCX file",
       zelv_run,
       {"x.pcx/img"},
       {{"x.pcx/img.gif", gif2}},
       "",
       0,
       shows(2)},
      {1,
       "a folder named like a GIF file",
       zelv_run,
       {"y.gif/img"},
       {{"y.gif/img.pcx", pcx1}},
       "",
       0,
       shows(1)},
      {1,
       "\".PCX\" before the final extension",
       zelv_run,
       {"pic.pcx.gif"},
       {{"pic.pcx.gif", gif2}},
       "",
       0,
       shows(2)},
      {2,
       "a dotted name keeps all but its final extension",
       trambol_run,
       {"scan.2024.pcx"},
       {{"scan.2024.pcx", pcx1}, {"scan.GIF", kOld}},
       "",
       0,
       [](const ToolRun& run) {
         EXPECT_EQ(run.file("scan.GIF"), kOld) << "an unrelated file stays";
         EXPECT_TRUE(run.paths.count("scan.2024.GIF"));
       }},
      {2,
       "a name without extension",
       trambol_run,
       {"photo"},
       {{"photo.pcx", pcx1}},
       "",
       0,
       [](const ToolRun& run) { EXPECT_TRUE(run.paths.count("photo.GIF")); }},
      {3,
       "a failed conversion keeps the GIF it would replace",
       TrambolWithSmallFiles,
       {"a"},
       {{"a.pcx", EncodePcx(noise)}, {"a.GIF", kOld}},
       "Error writing GIF image data\n",
       exit_byte(-10),
       [](const ToolRun& run) {
         EXPECT_EQ(run.file("a.GIF"), kOld);
         EXPECT_EQ(run.paths, (std::set<std::string>{"a.pcx", "a.GIF"})) << "no temporary left";
       }},
      {3,
       "an output that is a link is written through it",
       TrambolIntoALink,
       {"out"},
       {{"out.pcx", pcx3}, {"target.bin", kOld}},
       "",
       0,
       [](const ToolRun& run) {
         // The name out.GIF is a link, so the picture is sought in target.bin: 4 x 3 pixels make
         // 12 of colour 3.
         const testsupport::DecodedImage gif = testsupport::decode_gif(run.file("target.bin"));
         ASSERT_TRUE(gif.ok) << gif.error;
         EXPECT_EQ(gif.pixels, Bytes(12, 3));
       }},
      {5,
       "data far longer than the image",
       zelv_run,
       {"long.gif"},
       {},
       "",
       0,
       [](const ToolRun& run) { EXPECT_EQ(run.result.plotted, 64u * 64u); }},
      {6,
       "minimum code size 2",
       zelv_run,
       {"c2.gif"},
       {{"c2.gif", GifAtCodeSize(2)}},
       "",
       0,
       shows_code_size_picture},
      {6,
       "minimum code size 4",
       zelv_run,
       {"c4.gif"},
       {{"c4.gif", GifAtCodeSize(4)}},
       "",
       0,
       shows_code_size_picture},
      {6,
       "minimum code size 7",
       zelv_run,
       {"c7.gif"},
       {{"c7.gif", GifAtCodeSize(7)}},
       "",
       0,
       shows_code_size_picture},
      {6,
       "minimum code size 9",
       zelv_run,
       {"c9.gif"},
       {{"c9.gif", GifAtCodeSize(9)}},
       "Error LZW minimum code size not supported, only 2 to 8\n",
       exit_byte(-6)},
      {7,
       "24-bit PCX shown",
       zelv_run,
       {"rgb.pcx"},
       {{"rgb.pcx", imagetest::BuildPcx(PcxLayout(3, 8))}},
       "Error PCX file RGB.PCX holds 3 planes of 8 bits per pixel" + refused_layout,
       exit_byte(-12)},
      {7,
       "4-bit PCX converted",
       trambol_run,
       {"c16"},
       {{"c16.pcx", imagetest::BuildPcx(PcxLayout(1, 4))}},
       "Error PCX file c16.pcx holds 1 plane of 4 bits per pixel" + refused_layout,
       exit_byte(-12),
       [](const ToolRun& run) { EXPECT_FALSE(run.paths.count("c16.GIF")); }},
      {7,
       "1-bit x 4 planes PCX converted with -v",
       trambol_run,
       {"-v", "ega"},
       {{"ega.pcx", imagetest::BuildPcx(PcxLayout(4, 1))}},
       "PCX Image Information for file: ega.pcx\n\n\tVersion: 5\n\tCompression: RLL\n"
       "\tBits Per Pixel: 1\n\tX1: 0\n\tY1: 0\n\tX2: 7\n\tY2: 1\n\tHoriz Resolution: 8\n"
       "\tVert  Resolution: 2\n\tVMode: 0\n\tNumber of Planes: 4\n"
       "\tBytes Per Scan Line One Plane: 8\n" +
           kHitEnter + "Error PCX file ega.pcx holds 4 planes of 1 bit per pixel" + refused_layout,
       exit_byte(-12),
       [](const ToolRun& run) { EXPECT_FALSE(run.paths.count("ega.GIF")); }},
      {8,
       "the name as typed before its upper-case spelling",
       zelv_run,
       {"photo"},
       {{"photo.pcx", pcx3}, {"PHOTO.PCX", pcx1}},
       "",
       0,
       shows(3)},
      {9,
       "a local colour table cut off",
       zelv_run,
       {"lct.gif"},
       {},
       "Error reading local color table\n",
       exit_byte(-6)},
  };
  {
    // 64 x 64 pixels, then one code repeated: a megabyte of data, each code 4095 pixels.
    imagetest::GifSpec s;
    s.screen_w = s.screen_h = s.width = s.height = 64;
    std::vector<unsigned> codes = {256, 0};
    // After the clear code and one pixel, each code names the table entry that is being made at
    // that moment, the previous string plus its first pixel. So 258 stands for 2 pixels, 259 for
    // 3, and the 4096 pixels of the picture are full by the 91st code after the clear.
    for (unsigned c = 258; c < 4096; ++c) codes.push_back(c);
    // At 12 bits each, 700000 codes take 1050000 bytes, all beyond the picture's end; the row
    // wants exactly 64 x 64 pixels plotted all the same.
    codes.insert(codes.end(), 700000, 4095);
    s.data = imagetest::SubBlocks(imagetest::PackCodes(codes));
    for (Fault& fault : f)
      if (fault.number == 5) fault.files["long.gif"] = Gif(s);
  }
  {
    imagetest::GifSpec s;
    // Bit 7 announces a local colour table and the low three bits, 7, give its size as 2 to the
    // power 8 entries, or 768 bytes. Only 500 follow, and with data and after cleared the file
    // ends inside the table.
    s.id_packed = 0x87;
    s.local_table = Bytes(500, 0);
    s.data.clear();
    s.after.clear();
    for (Fault& fault : f)
      if (fault.number == 9) fault.files["lct.gif"] = Gif(s);
  }
  {
    // Encoding 0, as ImageMagick writes with -compress None: shown and converted as stored.
    imagetest::PcxSpec s;
    s.encode = 0;
    // Two lines of 8 pixels. With run-length coding, bytes from 0xC0 up would be counts, so 0xC4,
    // 0xFF and the final 0xC1 come out as pixels only if the reader honours encode 0.
    s.lines = {1, 2, 3, 0xC4, 0xFF, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 0xC1};
    s.colors = imagetest::FileColors(imagetest::DistinctPalette());
    const auto expect_lines = [](const testsupport::DecodedImage& image) {
      EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 0xC4, 0xFF, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 0xC1}));
    };
    f.push_back({7,
                 "Encoding 0 shown",
                 zelv_run,
                 {"plain.pcx"},
                 {{"plain.pcx", BuildPcx(s)}},
                 "",
                 0,
                 [](const ToolRun& run) {
                   EXPECT_EQ(run.result.pixel(3, 0), 0xC4);
                   EXPECT_EQ(run.result.pixel(7, 1), 0xC1);
                 }});
    f.push_back({7,
                 "Encoding 0 converted",
                 trambol_run,
                 {"plain"},
                 {{"plain.pcx", BuildPcx(s)}},
                 "",
                 0,
                 [expect_lines](const ToolRun& run) {
                   expect_lines(testsupport::decode_gif(run.file("plain.GIF")));
                 }});
  }
  return f;
}

TEST(Faults, EachMended) {
  for (const Fault& fault : Faults()) {
    SCOPED_TRACE(testing::Message() << "fault " << fault.number << ": " << fault.what);
    // The rows name the viewer as zelv_run itself, so any other function, the two wrappers
    // included, gets the converter's name and banner.
    const bool zelv = fault.program == zelv_run;
    const ToolRun run =
        RunTool(fault.program, zelv ? "ZELV" : "TRAMBOL", fault.args, fault.files, "\n\n");
    ASSERT_EQ(run.result.signal, 0);
    EXPECT_EQ(run.result.out, (zelv ? kZelvBanner : kTrambolBanner) + kPress + fault.out);
    EXPECT_EQ(run.result.status, fault.status);
    if (fault.check) fault.check(run);
  }
}

// Faults 3 and 4 for the explorers' saves, which go through the same writers: a failed save
// keeps the file it would replace and removes its temporary; a PCX failure names the file and
// the cause.
TEST(Faults, FailedSavesKeepTheOldFile) {
  struct Case {
    const char* name;
    std::function<void()> save;
    std::string out;
    int status;
  };
  const Case cases[] = {
      {"MORVANTE.GIF", [] { WriteGIFFile("MORVANTE.GIF", 320, 200, 320, 200, 0, 0); },
       "Error writing GIF image data\n", exit_byte(-10)},
      {"MORVANTE.PCX", [] { WritePCXFile("MORVANTE.PCX", 320, 200); },
       "Error writing scan lines to MORVANTE.PCX: File too large\n", exit_byte(-10)},
      {"VELDRINE.PCX", [] { WritePCXFile("VELDRINE.PCX", 320, 200); },
       "Error writing scan lines to VELDRINE.PCX: File too large\n", exit_byte(-10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::testing::Script script;
    script.files[c.name] = kOld;
    const pc::testing::Result r = pc::testing::run(
        [&] {
          // The saves take their pixels from the screen, so it is filled first. Noise hardly
          // compresses, which keeps the 64000 pixels above kFileLimit.
          imagetest::ShowOnScreen(imagetest::Noise(320, 200, 3), 320, 200);
          LimitFileSize();
          c.save();
          // Reached only if the save returns; the expected status is that of -10, so the save has
          // to end the program itself.
          return 0;
        },
        script);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
    // Asserted because at() below throws when the file is missing.
    ASSERT_EQ(r.files.count(c.name), 1u);
    EXPECT_EQ(r.files.at(c.name), kOld);
    EXPECT_EQ(r.files.size(), 1u) << "no temporary left";
  }
}

}  // namespace
