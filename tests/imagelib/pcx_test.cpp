// The PCX writer and reader: exact bytes, round trips, reports, failures and malformed files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <numeric>

#include "imagelib/pcx.h"
#include "imagelib/vga.h"
#include "tests/support/image_support.h"

namespace imagetest {
namespace {

using pc::testing::exit_byte;
using pc::testing::Result;

// Tests PCX saving and display through bytes, screen contents, exit statuses and messages. Writer
// tests put a picture on the screen, save it and compare the file with hand-made bytes, while
// reader tests build files from a PcxSpec or cut a saved one and show them in a separate run. That
// run is needed because a failure ends the program, so its status, output and last screen are
// examined from outside. The two sizes here split a file into 128 header bytes, the encoded lines,
// and a closing block of one marker byte plus 768 colour bytes.
constexpr size_t kHeader = 128, kPaletteBlock = 769;

Picture Row(std::vector<uint8_t> values) {
  // The size is read before the vector is moved from, since the elements of a braced list are
  // evaluated from left to right.
  Picture p{static_cast<int>(values.size()), 1, std::move(values), DistinctPalette()};
  return p;
}

// Needs a complete file of at least 128 + 769 = 897 bytes; at exactly that size the result is
// empty.
Bytes EncodedLines(const Bytes& pcx) {
  return Bytes(pcx.begin() + kHeader, pcx.end() - kPaletteBlock);
}

TEST(PcxWriter, RunLengthEncoding) {
  struct Case {
    const char* name;
    Picture line;
    Bytes expected;
  };
  // A count byte is 0xC0 plus the run length, so a run holds at most 63 pixels: 64 zeros become FF
  // 00 and a lone 00. A single value from 0xC0 up would look like a count and needs C1 before it,
  // whereas 0xBF stands alone. For 127 times 0xFF the runs are 63, 63 and 1.
  const Case cases[] = {
      {"5 5 5 200 7", Row({5, 5, 5, 200, 7}), {0xC3, 0x05, 0xC1, 0xC8, 0x07}},
      {"64 zeros", Row(std::vector<uint8_t>(64, 0)), {0xFF, 0x00, 0x00}},
      {"63 zeros", Row(std::vector<uint8_t>(63, 0)), {0xFF, 0x00}},
      {"single 0xC0", Row({0xC0}), {0xC1, 0xC0}},
      {"single 0xBF", Row({0xBF}), {0xBF}},
      {"127 of 0xFF", Row(std::vector<uint8_t>(127, 0xFF)), {0xFF, 0xFF, 0xFF, 0xFF, 0xC1, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodedLines(SavePCX(c.line)), c.expected);
  }
}

TEST(PcxWriter, RunsStopAtTheEndOfEachLine) {
  // Six equal pixels in a row of memory, yet two runs of three: a single C6 09 would cross from
  // one line into the next.
  EXPECT_EQ(EncodedLines(SavePCX(Solid(3, 2, 9))), (Bytes{0xC3, 9, 0xC3, 9}));
}

TEST(PcxWriter, HeaderAndPaletteOf640x480) {
  Picture p = Mandelbrot(640, 480);
  p.palette[77] = {63, 32, 1};
  const Bytes f = SavePCX(p);
  ASSERT_GT(f.size(), kHeader + kPaletteBlock);
  // The expected header starts as all zeros, so the comparison also pins down the bytes not set
  // below.
  Bytes header(kHeader, 0);
  header[0] = 0x0A;
  header[1] = 5;
  header[2] = 1;
  header[3] = 8;
  // Each pair is an offset and a 16-bit value stored low byte first: 639 = 0x027F gives 7F 02.
  // Offsets 8 and 10 hold the last column and row, hence 639 and 479, while 12 and 14 hold the
  // full 640 and 480.
  for (auto [at, v] : {std::pair{8, 639}, {10, 479}, {12, 640}, {14, 480}, {66, 640}}) {
    header[at] = static_cast<uint8_t>(v & 0xFF);
    header[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  header[65] = 1;
  EXPECT_EQ(Bytes(f.begin(), f.begin() + kHeader), header);
  const Bytes block(f.end() - kPaletteBlock, f.end());
  EXPECT_EQ(block[0], 0x0C);
  EXPECT_EQ(Bytes(block.begin() + 1, block.end()), FileColors(p.palette));
  // Entry 77 starts at 1 + 3 x 77 = 232 in the block, after the marker. Its components 63, 32 and
  // 1 are stored times 4 as FC, 80 and 04.
  EXPECT_EQ(Bytes(block.begin() + 1 + 3 * 77, block.begin() + 4 + 3 * 77),
            (Bytes{0xFC, 0x80, 0x04}));
  // 480 lines of 640 pixels each.
  PcxSpec s;
  s.x2 = 639;
  s.y2 = 479;
  s.bytes_per_line = 640;
  // The writer's lines are put behind a header built separately from the spec, so the reader does
  // not depend here on the writer's own header.
  s.lines = EncodedLines(f);
  s.colors = FileColors(p.palette);
  const Result r = RunWithFiles(
      [] {
        DisplayPCXFile("big.pcx", 0);
        // The returned value becomes the exit status, so in this test 1 means that both sizes were
        // right.
        return static_cast<int>(PCXImageWidth() == 640 && PCXImageHeight() == 480);
      },
      {{"big.pcx", BuildPcx(s)}});
  EXPECT_EQ(r.status, 1);
  // Compares the whole screen, so it also requires a mode of exactly 640 x 480.
  EXPECT_EQ(r.screen, p.pixels);
}

TEST(PcxRoundTrip, WhatTheWriterSavesIsShownAgain) {
  struct Case {
    const char* name;
    Picture picture;
  };
  // The 1 x 1 value 0xC5 lies in the range of count bytes and must come back as a pixel.
  const Case cases[] = {
      {"letter F", LetterF()},      {"Mandelbrot", Mandelbrot(320, 200)},
      {"noise", Noise(123, 45, 3)}, {"odd width", Noise(7, 3, 4)},
      {"1 x 1", Solid(1, 1, 0xC5)}, {"wider than 1024", Noise(1500, 20, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ShowOnScreen(c.picture, c.picture.width, c.picture.height);
    // The name has no extension, so writer and reader must both add the same one to meet at the
    // same file.
    const std::string name = dir.path("round");
    WritePCXFile(name.c_str(), static_cast<uint16_t>(c.picture.width),
                 static_cast<uint16_t>(c.picture.height));
    // Checked before any reading: saving sets the reported width as well.
    EXPECT_EQ(PCXImageWidth(), c.picture.width);
    // Leaves graphics mode between saving and showing, so the reader has to set up mode, pixels
    // and palette itself.
    SetTextMode();
    DisplayPCXFile(name.c_str(), 0);
    EXPECT_EQ(PCXImageWidth(), c.picture.width);
    EXPECT_EQ(PCXImageHeight(), c.picture.height);
    EXPECT_EQ(ScreenRect(0, 0, c.picture.width, c.picture.height), c.picture.pixels);
    EXPECT_EQ(Dac(ScreenPalette()), Dac(c.picture.palette));
  }
}

// A rectangle without pixels has no line bytes at all; it is shown again as empty.
TEST(PcxRoundTrip, EmptyRectangle) {
  for (auto [w, h] : {std::pair{0, 3}, {3, 0}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    ShowOnScreen(Solid(4, 4, 6), 4, 4);
    TempDir dir;
    WritePCXFile(dir.path("e.pcx").c_str(), static_cast<uint16_t>(w), static_cast<uint16_t>(h));
    const Bytes file = ReadBytes(dir.path("e.pcx"));
    // Just header and palette block, 897 bytes.
    EXPECT_EQ(file.size(), kHeader + kPaletteBlock);
    // The structured bindings w and h are copied with explicit initialisers, because C++17 does
    // not let a lambda capture them by name.
    const Result r = RunWithFiles(
        [w = w, h = h] {
          DisplayPCXFile("e.pcx", 0);
          return PCXImageWidth() == w && PCXImageHeight() == h ? 0 : 1;
        },
        {{"e.pcx", file}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::accumulate(r.screen.begin(), r.screen.end(), 0), 0);
    // The palette has to be loaded even though there is no pixel to use it.
    EXPECT_EQ(Dac(r.palette), Dac(DistinctPalette()));
  }
}

TEST(PcxReader, VerboseReportWaitsForEnter) {
  PcxSpec s;
  // Both resolutions differ from the 8 x 2 size of the picture, so the report and the chosen mode
  // show which fields are used. With encode 0 the 16 line bytes are one pixel each.
  s.hres = 300;
  s.vres = 150;
  s.encode = 0;
  s.lines = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
  // The run gets a single newline as input, which answers the prompt at the end of the report. The
  // name is passed as "pic" and reported with the added extension.
  const Result r = RunWithFiles(
      [] {
        DisplayPCXFile("pic", 1);
        return 0;
      },
      {{"pic.pcx", BuildPcx(s)}}, "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.stalled);
  EXPECT_EQ(r.out,
            "PCX Image Information for file: pic.pcx\n\n"
            "\tVersion: 5\n"
            "\tCompression: None\n"
            "\tBits Per Pixel: 8\n"
            "\tX1: 0\n"
            "\tY1: 0\n"
            "\tX2: 7\n"
            "\tY2: 1\n"
            "\tHoriz Resolution: 300\n"
            "\tVert  Resolution: 150\n"
            "\tVMode: 0\n"
            "\tNumber of Planes: 1\n"
            "\tBytes Per Scan Line One Plane: 8\n"
            "\nHit <Enter> to proceed - ^C to abort\n");
  EXPECT_EQ(r.width, 320) << "size from X2 and Y2, not from the resolution";
  EXPECT_EQ(r.pixel(7, 1), 2);
}

TEST(PcxWriter, Failures) {
  struct Case {
    const char* name;
    std::function<void()> save;
    int status;
    std::string out;
  };
  // Which step fails depends on the size saved. The 320 x 200 noise exceeds 500 bytes while lines
  // are still being written. A 4 x 4 picture has 128 header bytes and at most 32 line bytes, so
  // the limit is first passed with the 769-byte palette block.
  const Case cases[] = {
      {"file cannot be created", [] { WritePCXFile("no/such/dir/x", 4, 4); }, exit_byte(-2),
       "Could not open output PCX file no/such/dir/x.pcx: no temporary file can be made in "
       "no/such/dir: No such file or directory\n"},
      {"lines cannot be written (a write fails)", [] { WritePCXFile("full", 320, 200); },
       exit_byte(-10), "Error writing scan lines to full.pcx: File too large\n"},
      {"palette block or flush fails (a write fails)", [] { WritePCXFile("full", 4, 4); },
       exit_byte(-14), "Error writing palette block to full.pcx: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = RunWithFiles(
        [&] {
          ShowOnScreen(Noise(320, 200, 9), 320, 200);
          // The limit holds for all cases but plays no part in the first, where the folder is
          // missing and nothing gets written.
          LimitFileSize(500);
          c.save();
          return 0;
        },
        {});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out) << "the file and the cause";
    EXPECT_TRUE(r.graphics) << "graphics mode stays";
  }
}

// ".pcx" is added when the last path component has no "."; names have no length limit.
TEST(PcxWriter, FileNameRule) {
  const std::string long_name(150, 'q');
  // The second pair keeps its name because it already has a dot; in the third the dot belongs to
  // the folder, so the extension is still added.
  for (auto [given, written] : {std::pair<std::string, std::string>{"pic", "pic.pcx"},
                                {"a.b", "a.b"},
                                {"d.v2/pic", "d.v2/pic.pcx"},
                                {long_name, long_name + ".pcx"}}) {
    SCOPED_TRACE(given);
    const Result r = RunWithFiles(
        [&] {
          // Created inside the run, because the relative names given to the writer are resolved
          // there.
          mkdir("d.v2", 0755);
          ShowOnScreen(Solid(2, 2, 1), 2, 2);
          WritePCXFile(given.c_str(), 2, 2);
          return access(written.c_str(), R_OK) == 0 ? 0 : 1;
        },
        {});
    EXPECT_EQ(r.status, 0);
  }
}

// One file for the reader and what must come of it. The status is the exit byte as the parent sees
// it, and check may stay empty when status and output say enough.
struct BadCase {
  const char* name;
  Bytes file;
  int status;
  std::string out;
  std::function<void(const Result&)> check = nullptr;
};

// Reads the screen, not the image, so n may go past the picture's width to look at the pixels
// beside it.
std::vector<uint8_t> RowOf(const Result& r, int y, int n) {
  std::vector<uint8_t> v;
  for (int x = 0; x < n; ++x) v.push_back(r.pixel(x, y));
  return v;
}

void ExpectDistinctPalette(const Result& r) {
  EXPECT_EQ(Dac(r.palette), Dac(DistinctPalette()));
}
void ExpectDefaultPalette(const Result& r) {
  EXPECT_EQ(Dac(r.palette), Dac(pc::default_palette()));
}

std::vector<BadCase> BadPcxs() {
  const std::string kCorrupt = "Scanline corrupt in PCX file\n";
  auto with = [](std::function<void(PcxSpec&)> change) {
    PcxSpec s;
    s.colors = FileColors(DistinctPalette());
    s.lines = {1, 2, 3, 4, 5, 6, 7, 8, 0xC8, 9};
    change(s);
    return BuildPcx(s);
  };
  // The checks capture this by value, as they run after this function has returned.
  const std::vector<uint8_t> row0 = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<BadCase> cases;
  // The unchanged file comes first as a control: if it fails, the results of the other cases mean
  // little.
  cases.push_back({"valid", with([](PcxSpec&) {}), 0, "", [=](const Result& r) {
                     EXPECT_EQ(RowOf(r, 0, 8), row0);
                     EXPECT_EQ(RowOf(r, 1, 8), std::vector<uint8_t>(8, 9));
                     ExpectDistinctPalette(r);
                   }});
  cases.push_back({"not a PCX file", with([](PcxSpec& s) { s.marker = 0x0B; }), exit_byte(-5),
                   "Error not a PCX file\n"});
  cases.push_back({"X1 not 0", with([](PcxSpec& s) { s.x1 = 1; }), exit_byte(-11),
                   "Error PCC file not PCX file\n"});
  cases.push_back({"Y1 not 0", with([](PcxSpec& s) { s.y1 = 3; }), exit_byte(-11),
                   "Error PCC file not PCX file\n"});
  cases.push_back(
      {"Encode 0: the lines are stored plainly", with([](PcxSpec& s) {
         s.encode = 0;
         // Here 0xC8 is an ordinary pixel. Taken as a count, it would turn the second line into
         // eight pixels of 9.
         s.lines = {1, 2, 3, 4, 5, 6, 7, 8, 0xC8, 9, 0xC8, 9, 9, 9, 9, 9};
       }),
       0, "", [=](const Result& r) {
         EXPECT_EQ(RowOf(r, 0, 8), row0);
         EXPECT_EQ(RowOf(r, 1, 8), (std::vector<uint8_t>{0xC8, 9, 0xC8, 9, 9, 9, 9, 9}));
         ExpectDistinctPalette(r);
       }});
  cases.push_back({"resolution in Hres and Vres", with([](PcxSpec& s) { s.hres = s.vres = 100; }),
                   0, "", [=](const Result& r) {
                     // The ninth pixel and the third row must be untouched: a size of 100 x 100
                     // taken from the resolution would need far more data than the file has.
                     EXPECT_EQ(RowOf(r, 0, 9), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
                     EXPECT_EQ(r.pixel(0, 2), 0);
                   }});
  cases.push_back({"run crossing the end of the line is cut",
                   with([](PcxSpec& s) { s.lines = {1, 2, 3, 4, 5, 6, 0xC5, 7, 0xC8, 9}; }), 0, "",
                   [](const Result& r) {
                     EXPECT_EQ(RowOf(r, 0, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 7}));
                     EXPECT_EQ(RowOf(r, 1, 8), std::vector<uint8_t>(8, 9));
                   }});
  cases.push_back({"run meant to go on into the next line: the palette is still found",
                   with([](PcxSpec& s) { s.lines = {1, 2, 3, 4, 5, 6, 0xCA, 7}; }), 0, "",
                   [](const Result& r) {
                     EXPECT_EQ(RowOf(r, 0, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 7}));
                     ExpectDistinctPalette(r);
                   }});
  cases.push_back({"0xC0 run stores nothing", with([](PcxSpec& s) {
                     // A count of zero still uses up its value byte: C0 55 and C0 03 are skipped
                     // as pairs, one at the start of each line, without moving the column.
                     s.lines = {0xC0, 0x55, 1, 2, 3, 4, 5, 6, 7, 8, 0xC0, 3, 0xC8, 9};
                   }),
                   0, "", [=](const Result& r) {
                     EXPECT_EQ(RowOf(r, 0, 8), row0);
                     EXPECT_EQ(RowOf(r, 1, 8), std::vector<uint8_t>(8, 9));
                   }});
  cases.push_back({"count byte as the last byte", with([](PcxSpec& s) {
                     s.lines = {1, 2, 3, 4, 5, 6, 7, 8, 0xC8};
                     // The palette block is left out so that the count byte is really the last
                     // one; otherwise the palette marker would serve as its value.
                     s.palette_block = false;
                   }),
                   exit_byte(-6), kCorrupt, [=](const Result& r) {
                     // The first line is already on the screen when the second one fails, and the
                     // failure does not switch back to text mode.
                     EXPECT_EQ(RowOf(r, 0, 8), row0);
                     EXPECT_TRUE(r.graphics);
                   }});
  cases.push_back({"data ends before the last line", with([](PcxSpec& s) {
                     // The second line gets three of its eight pixels, then the file ends.
                     s.lines = {1, 2, 3, 4, 5, 6, 7, 8, 0xC3, 9};
                     s.palette_block = false;
                   }),
                   exit_byte(-6), kCorrupt});
  cases.push_back({"BytesPerLine 0: empty lines", with([](PcxSpec& s) {
                     s.bytes_per_line = 0;
                     s.lines.clear();
                   }),
                   0, "", [](const Result& r) {
                     EXPECT_EQ(RowOf(r, 0, 8), std::vector<uint8_t>(8, 0));
                     ExpectDistinctPalette(r);
                   }});
  cases.push_back({"odd BytesPerLine, width 7", with([](PcxSpec& s) {
                     s.x2 = 6;
                     s.bytes_per_line = 7;
                     // Both lines are exactly seven bytes, so a reader that rounded the length up
                     // to eight would take the second line's count byte as padding.
                     s.lines = {1, 2, 3, 4, 5, 6, 7, 0xC7, 9};
                   }),
                   0, "", [](const Result& r) {
                     EXPECT_EQ(RowOf(r, 0, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 0}));
                     EXPECT_EQ(RowOf(r, 1, 8), (std::vector<uint8_t>{9, 9, 9, 9, 9, 9, 9, 0}));
                     ExpectDistinctPalette(r);
                   }});
  cases.push_back({"BytesPerLine padded past the width", with([](PcxSpec& s) {
                     s.x2 = 6;
                     // The width is 7 but lines stay 8 bytes long: 0x33 is read and not shown, and
                     // so is the last of the eight pixels in C8 09.
                     s.lines = {1, 2, 3, 4, 5, 6, 7, 0x33, 0xC8, 9};
                   }),
                   0, "", [](const Result& r) {
                     EXPECT_EQ(RowOf(r, 0, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 0}));
                     EXPECT_EQ(r.pixel(0, 1), 9);
                     ExpectDistinctPalette(r);
                   }});
  cases.push_back({"BytesPerLine smaller than the width", with([](PcxSpec& s) {
                     s.bytes_per_line = 4;
                     // Each line supplies four pixels; columns 4 to 7 keep the value 0 and are not
                     // filled from the next line.
                     s.lines = {1, 2, 3, 4, 0xC4, 9};
                   }),
                   0, "", [](const Result& r) {
                     EXPECT_EQ(RowOf(r, 0, 8), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
                     EXPECT_EQ(RowOf(r, 1, 8), (std::vector<uint8_t>{9, 9, 9, 9, 0, 0, 0, 0}));
                     ExpectDistinctPalette(r);
                   }});
  cases.push_back({"BytesPerLine much larger than the width", with([](PcxSpec& s) {
                     s.bytes_per_line = 5000;
                     s.lines.clear();
                     for (int line = 0; line < 2; ++line) {
                       // 100 runs of 50 make one line of 5000 bytes. Only the first run reaches
                       // the 8 visible columns, with the value 0 in row 0 and 10 in row 1.
                       for (int i = 0; i < 5000 / 50; ++i) {
                         s.lines.push_back(0xC0 | 50);
                         s.lines.push_back(static_cast<uint8_t>(line * 10 + i % 10));
                       }
                     }
                   }),
                   0, "", [](const Result& r) {
                     EXPECT_EQ(RowOf(r, 0, 8), std::vector<uint8_t>(8, 0));
                     EXPECT_EQ(RowOf(r, 1, 8), std::vector<uint8_t>(8, 10));
                     ExpectDistinctPalette(r);
                   }});
  // The 10 line bytes and 769 palette bytes together could not decode to more than about 25000
  // pixels, even as runs of 63, so the first line cannot be completed.
  cases.push_back({"BytesPerLine 65535 with little data",
                   with([](PcxSpec& s) { s.bytes_per_line = 65535; }), exit_byte(-6), kCorrupt});
  cases.push_back({"255 planes of 65535 bytes", with([](PcxSpec& s) {
                     s.planes = 255;
                     // The plane count is refused with its own message and status, not reported as
                     // corrupt data, even though the file holds far too little for such lines.
                     s.bytes_per_line = 65535;
                   }),
                   exit_byte(-12),
                   "Error PCX file in.pcx holds 255 planes of 8 bits per pixel; only 1 plane of 8 "
                   "bits per pixel is supported\n"});
  // X2 and Y2 are the last column and row, so 65534 means 65535 pixels. The mode is already set
  // when the line data runs out.
  cases.push_back({"65535 x 65535", with([](PcxSpec& s) { s.x2 = s.y2 = 65534; }), exit_byte(-6),
                   kCorrupt, [](const Result& r) { EXPECT_EQ(r.mode, 4); }});
  cases.push_back({"no palette block", with([](PcxSpec& s) { s.palette_block = false; }), 0, "",
                   ExpectDefaultPalette});
  cases.push_back({"wrong palette marker", with([](PcxSpec& s) { s.palette_marker = 0x0D; }), 0, "",
                   ExpectDefaultPalette});
  // The marker is right but 700 colour bytes are too few; the palette is taken whole or not at
  // all.
  cases.push_back({"short palette block", with([](PcxSpec& s) { s.colors.resize(700); }), 0, "",
                   ExpectDefaultPalette});
  return cases;
}

TEST(PcxReader, MalformedFiles) {
  for (const BadCase& c : BadPcxs()) {
    SCOPED_TRACE(c.name);
    const Result r = RunWithFiles(
        [] {
          DisplayPCXFile("in.pcx", 0);
          return 0;
        },
        {{"in.pcx", c.file}});
    // A crash ends the test at once; a wrong status or output lets the remaining cases run.
    ASSERT_EQ(r.signal, 0);
    EXPECT_FALSE(r.stalled);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    if (c.check) c.check(r);
  }
}

TEST(PcxReader, MissingFile) {
  const Result r = RunWithFiles(
      [] {
        // The dot in the folder name does not count as an extension, so the message must show the
        // name with ".pcx" added.
        DisplayPCXFile("pics.v1/missing", 0);
        return 0;
      },
      {});
  EXPECT_EQ(r.status, exit_byte(-2));
  EXPECT_EQ(r.out, "PCX file: pics.v1/missing.pcx not found\n");
}

// Every prefix of a valid file: the header, then the lines, then the palette block.
TEST(PcxReader, EveryTruncation) {
  const Picture f = LetterF();
  const Bytes file = SavePCX(f);
  const size_t lines_end = file.size() - kPaletteBlock;
  // Both ends are included: length 0 is an empty file and the last round shows the complete one as
  // a control.
  for (size_t len = 0; len <= file.size(); ++len) {
    SCOPED_TRACE(len);
    const Result r = RunWithFiles(
        [] {
          DisplayPCXFile("cut.pcx", 0);
          return 0;
        },
        {{"cut.pcx", Bytes(file.begin(), file.begin() + static_cast<long>(len))}});
    ASSERT_EQ(r.signal, 0);
    if (len < kHeader) {
      EXPECT_EQ(r.status, exit_byte(-4));
      EXPECT_EQ(r.out, "Error reading PCX file header\n");
    } else if (len < lines_end) {
      EXPECT_EQ(r.status, exit_byte(-6));
      EXPECT_EQ(r.out, "Scanline corrupt in PCX file\n");
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, "");
      // With all lines present a missing or partial palette block is no error. One byte short of
      // the full file still gives the default palette, with no mixture of the two.
      EXPECT_EQ(Dac(r.palette), len == file.size() ? Dac(f.palette) : Dac(pc::default_palette()));
      std::vector<uint8_t> shown;
      for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) shown.push_back(r.pixel(x, y));
      EXPECT_EQ(shown, f.pixels);
    }
  }
}

}  // namespace
}  // namespace imagetest
