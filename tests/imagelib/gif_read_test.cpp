// The GIF reader: round trips with the writer, the header reports, and malformed files.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "imagelib/gif.h"
#include "imagelib/vga.h"
#include "tests/support/image_support.h"

namespace imagetest {
namespace {

using pc::testing::exit_byte;
using pc::testing::Result;

// Saves the rectangle of a picture drawn at (left, top) on a screen, shows the file again in
// this process and checks the new screen and DAC.
void ExpectRoundTrip(const Picture& p, int screen_w, int screen_h, int left, int top) {
  ShowOnScreen(p, screen_w, screen_h, left, top);
  TempDir dir;
  // The name has no extension, and writer and reader get the same string, so the trip also needs
  // both to turn it into the same file name.
  const std::string name = dir.path("round");
  // The offsets go in as top before left, the reverse of this helper's own parameters. A swap
  // would show only for pictures placed off the diagonal, such as the letter F at (3, 2).
  WriteGIFFile(name.c_str(), static_cast<uint16_t>(screen_w), static_cast<uint16_t>(screen_h),
               static_cast<uint16_t>(p.width), static_cast<uint16_t>(p.height),
               static_cast<uint16_t>(top), static_cast<uint16_t>(left));
  // Graphics mode is left before reading, so the mode checked below has to be set by the reader
  // and is not left over from the drawing above.
  SetTextMode();
  DisplayGIFFile(name.c_str(), 0);
  // A failed ASSERT returns from this helper only, so the caller's loop goes on with the next
  // picture.
  ASSERT_TRUE(pc::screen().graphics());
  EXPECT_EQ(ScreenRect(left, top, p.width, p.height), p.pixels);
  EXPECT_EQ(Dac(ScreenPalette()), Dac(p.palette));
  // Nothing is drawn outside the image.
  EXPECT_EQ(ScreenRect(0, top, left, p.height), std::vector<uint8_t>(left * p.height));
  // With top 0 both sides are empty and the check holds trivially. The strips above and to the
  // left mean something only for the letter F cases.
  EXPECT_EQ(ScreenRect(0, 0, screen_w, top), std::vector<uint8_t>(screen_w * top));
  EXPECT_EQ(ScreenRect(0, top + p.height, screen_w, 1), std::vector<uint8_t>(screen_w))
      << "nothing after the last pixel";
}

TEST(GifRoundTrip, WhatTheWriterSavesIsShownAgain) {
  // Each case carries a picture, the logical screen it is saved with and the place of the picture
  // on that screen.
  struct Case {
    const char* name;
    Picture picture;
    int screen_w, screen_h, left, top;
  };
  // The widths of the walks are chosen by string number. If no pair of neighbours repeats, each
  // pixel is a code of its own, and n pixels make n - 1 strings from 258 on, the last being n +
  // 256. So 255, 767 and 1791 pixels end at 511, 1023 and 2047, the last numbers of 9, 10 and 11
  // bits, just where writer and reader can differ by one on the width of the end code. 3840 pixels
  // would reach 4096, one more than 12 bits hold.
  const Case cases[] = {
      {"letter F at (3, 2)", LetterF(), 20, 10, 3, 2},
      {"letter F at (10, 20) on 640 x 480", LetterF(), 640, 480, 10, 20},
      {"Mandelbrot 160 x 120", Mandelbrot(160, 120), 160, 120, 0, 0},
      {"noise 200 x 150 (clear codes)", Noise(200, 150, 11), 200, 150, 0, 0},
      {"one colour", Solid(90, 70, 42), 90, 70, 0, 0},
      {"1 x 1", Solid(1, 1, 255), 1, 1, 0, 0},
      {"end code at 9 bits, read at 10", DistinctPairWalk(255), 255, 1, 0, 0},
      {"end code at 10 bits, read at 11", DistinctPairWalk(767), 767, 1, 0, 0},
      {"end code at 11 bits, read at 12", DistinctPairWalk(1791), 1791, 1, 0, 0},
      {"end code at 9 bits ending on a byte, after five clear codes", DistinctPairWalk(19450, 1945),
       1945, 10, 0, 0},
      {"clear code as the last string's follower", DistinctPairWalk(3840), 3840, 1, 0, 0},
      {"data ending at a sub-block boundary", Noise(2557, 2, 7), 2557, 2, 0, 0},
      {"wider than 1024", Mandelbrot(1500, 40), 1500, 40, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRoundTrip(c.picture, c.screen_w, c.screen_h, c.left, c.top);
  }
}

TEST(GifReader, ChoosesTheModeForTheLogicalScreen) {
  // The sizes sit at the limits: 320 x 200 still gets mode 0 and one column more gets mode 1; 800
  // x 600 gets mode 3 and one column more gets mode 4.
  for (auto [w, h, mode] :
       {std::tuple{320, 200, 0}, {321, 200, 1}, {640, 480, 2}, {800, 600, 3}, {801, 600, 4}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    ShowOnScreen(Solid(2, 2, 9), w, h);
    TempDir dir;
    // The image is only 2 x 2, so a reader that chose the mode by the image size instead of the
    // logical screen would give mode 0 for all five sizes.
    WriteGIFFile(dir.path("m.gif").c_str(), static_cast<uint16_t>(w), static_cast<uint16_t>(h), 2,
                 2, 0, 0);
    SetTextMode();
    DisplayGIFFile(dir.path("m.gif").c_str(), 0);
    EXPECT_EQ(pc::screen().mode(), mode);
  }
}

TEST(GifReader, VerboseReportsWaitForEnter) {
  ShowOnScreen(LetterF(), 20, 10, 3, 2);
  TempDir dir;
  WriteGIFFile(dir.path("pic.gif").c_str(), 20, 10, 6, 5, 2, 3);
  const Bytes file = ReadBytes(dir.path("pic.gif"));
  // The last argument is the input of the program: one line end, which answers the prompt that
  // closes the report. The picture is shown only after it.
  Result r = RunWithFiles(
      [] {
        // The name is given without extension. The first report names the file that was opened,
        // pic.gif, while the second repeats the name as passed, pic.
        DisplayGIFFile("pic", 1);
        return 0;
      },
      {{"pic.gif", file}}, "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.stalled);
  EXPECT_EQ(r.out,
            "GIF Image Information for file: pic.gif\n\n"
            "\tVersion: GIF87a\n"
            "\tLogical Screen Width:  20\n"
            "\tLogical Screen Height: 10\n"
            "\tPacked Field: 0xD7d\n"
            "\tBackground Color Index: 0\n"
            "\tAspect Ratio: 0\n"
            "\nImage Descriptor Information for file: pic\n\n"
            "\tImage Separator: ,\n"
            "\tImage Left Position: 3\n"
            "\tImage Top  Position: 2\n"
            "\tImage  Width: 6\n"
            "\tImage Height: 5\n"
            "\tPacked Field: 0x0d\n"
            "\nHit <Enter> to proceed - ^C to abort\n");
  EXPECT_TRUE(r.graphics);
  // The picture lies at left 3, top 2, so this is its top left pixel. It shows that the picture is
  // drawn once Enter has been read.
  EXPECT_EQ(r.pixel(3, 2), 200);
}

TEST(GifReader, ReportComesBeforeTheHeaderChecks) {
  GifSpec s;
  s.signature = "GIF89a";
  // 0xD6 has 6 in its low three bits, which means 2^(6+1) = 128 colours. The file is therefore
  // refused, but only after its fields have been printed.
  s.lsd_packed = 0xD6;
  s.screen_w = 300;
  s.background = 4;
  s.aspect = 49;
  // No input is passed, because the refusal comes before the prompt for Enter.
  Result r = RunWithFiles(
      [] {
        DisplayGIFFile("x.gif", 1);
        return 0;
      },
      {{"x.gif", BuildGif(s)}});
  EXPECT_EQ(r.status, exit_byte(-6));
  EXPECT_EQ(r.out,
            "GIF Image Information for file: x.gif\n\n"
            "\tVersion: GIF89a\n"
            "\tLogical Screen Width:  300\n"
            "\tLogical Screen Height: 4\n"
            "\tPacked Field: 0xD6d\n"
            "\tBackground Color Index: 4\n"
            "\tAspect Ratio: 49\n"
            "Error only 256 color images supported\n");
}

// A small hand-made image: 8 x 4, the 32 pixels 1..7 repeated, as single-pixel codes.
std::vector<unsigned> PixelCodes(int n) {
  std::vector<unsigned> codes;
  // The values run from 1 to 7 and skip 0, the value of a pixel that was not drawn. The period of
  // 7 in rows of 8 shifts each row by one (1..7,1, then 2..7,1,2), so a row drawn at the wrong
  // place does not match.
  for (int i = 0; i < n; ++i) codes.push_back(static_cast<unsigned>(i % 7 + 1));
  return codes;
}
std::vector<uint8_t> PixelValues(int n) {
  std::vector<uint8_t> v;
  // This must use the same formula as PixelCodes: a code below 256 stands for the pixel of that
  // value, so the two lists agree number for number.
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(i % 7 + 1));
  return v;
}
std::vector<unsigned> Concat(std::vector<std::vector<unsigned>> parts) {
  std::vector<unsigned> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

GifSpec Basic() {
  GifSpec s;
  s.gct = FileColors(DistinctPalette());
  // 256 is the clear code and 257 the end code for 8-bit pixels, which makes 258 the first free
  // string. The 32 pixels fill the 8 x 4 image exactly; cases that change the size or the data
  // must keep the two in step or expect an error.
  s.data = SubBlocks(PackCodes(Concat({{256}, PixelCodes(32), {257}})));
  return s;
}

// One file with the exit status and the exact output it must give. A check is optional and looks
// at the screen that the run left behind.
struct BadCase {
  const char* name;
  Bytes file;
  int status;
  std::string out;
  std::function<void(const Result&)> check = nullptr;
};

// The first n pixels of the screen row by row within an 8-wide window at (left, top).
std::vector<uint8_t> Drawn(const Result& r, int left, int top, int n, int w = 8) {
  std::vector<uint8_t> v;
  // Pixel i is read at column i % w and row i / w, so with w 8 pixel 9 comes from (1, 1). For an
  // image of another width, w must be that width, or the rows are mixed.
  for (int i = 0; i < n; ++i) v.push_back(r.pixel(left + i % w, top + i / w));
  return v;
}

void ExpectBasicPixels(const Result& r) {
  EXPECT_EQ(Drawn(r, 0, 0, 32), PixelValues(32));
}

std::vector<BadCase> BadGifs() {
  const std::string kTrailerError = "Error reading trailer or multiple images in GIF file\n";
  const std::string kUndefined = "Error undefined code in GIF image data\n";
  const std::string kIncomplete = "Error GIF image data ends before the image is complete\n";
  std::vector<BadCase> cases;
  // Each file starts from a fresh Basic(), so a change made for one case cannot reach the next.
  auto with = [](std::function<void(GifSpec&)> change) {
    GifSpec s = Basic();
    change(s);
    return BuildGif(s);
  };
  // The unchanged file comes first: if it fails too, the fault is not in the change that a later
  // case makes.
  cases.push_back({"valid", with([](GifSpec&) {}), 0, "", ExpectBasicPixels});
  // Signatures
  cases.push_back(
      {"GIF89a", with([](GifSpec& s) { s.signature = "GIF89a"; }), 0, "", ExpectBasicPixels});
  // Only the first four characters decide: GIF8 followed by anything passes, while GIF79a fails at
  // the fourth.
  cases.push_back({"GIF8xy", with([](GifSpec& s) { s.signature = "GIF8xy"; }), 0, ""});
  cases.push_back({"GIF7", with([](GifSpec& s) { s.signature = "GIF79a"; }), exit_byte(-15),
                   "Error not a GIF file\n"});
  cases.push_back({"lower case", with([](GifSpec& s) { s.signature = "gif87a"; }), exit_byte(-15),
                   "Error not a GIF file\n"});
  // Screen descriptor packed field
  cases.push_back({"packed 0xF7", with([](GifSpec& s) { s.lsd_packed = 0xF7; }), 0, ""});
  // 0xF7 and 0x87 differ from the usual 0xD7 only in bits 4 to 6, which the reader ignores. Bit 7
  // (global table present) and the low three bits (256 entries) are what it insists on.
  cases.push_back({"packed 0x87", with([](GifSpec& s) { s.lsd_packed = 0x87; }), 0, ""});
  cases.push_back({"packed 0xD6 (128 colours)", with([](GifSpec& s) { s.lsd_packed = 0xD6; }),
                   exit_byte(-6), "Error only 256 color images supported\n"});
  // 0x57 is 0xD7 without bit 7. Its low bits still say 256 colours, so the message shows that the
  // missing table is reported by itself.
  cases.push_back({"no global colour table", with([](GifSpec& s) { s.lsd_packed = 0x57; }),
                   exit_byte(-6), "Error no global color table in file\n"});
  // Blocks before the image
  cases.push_back({"graphics control extension",
                   with([](GifSpec& s) { s.before_image = {0x21, 0xF9, 4, 0, 0, 0, 0, 0}; }), 0, "",
                   ExpectBasicPixels});
  cases.push_back({"comment and application extensions", with([](GifSpec& s) {
                     // The comment has two sub-blocks, of 3 and 2 bytes, so skipping one and
                     // stopping is not enough. The last sub-block of the second extension holds
                     // zero bytes as data: the reader has to go by the lengths and may not look
                     // for the first 0.
                     s.before_image = {0x21, 0xFE, 3,   'a', 'b', 'c', 2,   'd', 'e', 0,
                                       0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                       'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
                   }),
                   0, "", ExpectBasicPixels});
  cases.push_back({"extension never terminated", with([](GifSpec& s) {
                     // The sub-block claims 200 bytes, but only 'x' and the short rest of the file
                     // follow. The skip takes the image along and reaches the end of the file, so
                     // the image descriptor is what cannot be read.
                     s.before_image = {0x21, 0xFE, 200, 'x'};  // runs past the end
                   }),
                   exit_byte(-6), "Error reading ID\n"});
  cases.push_back({"unknown block", with([](GifSpec& s) { s.before_image = {0x00}; }),
                   exit_byte(-6), "Image separator expected\n"});
  cases.push_back({"trailer instead of image", with([](GifSpec& s) { s.separator = 0x3B; }),
                   exit_byte(-6), "Image separator expected\n"});
  // Bit 6 of the descriptor's packed field marks interlaced rows.
  cases.push_back({"interlaced", with([](GifSpec& s) { s.id_packed = 0x40; }), exit_byte(-6),
                   "Only non-interlaced images supported\n"});
  // Sizes and positions
  cases.push_back({"65535 x 65535 screen",
                   with([](GifSpec& s) { s.screen_w = s.screen_h = 65535; }), 0, "",
                   [](const Result& r) {
                     // No mode is large enough for this screen, so the reader falls back to the
                     // largest, mode 4, and still draws the image.
                     EXPECT_EQ(r.mode, 4);
                     ExpectBasicPixels(r);
                   }});
  cases.push_back({"65535 x 65535 image", with([](GifSpec& s) { s.width = s.height = 65535; }),
                   exit_byte(-16), kIncomplete, [](const Result& r) {
                     // The row is now 65535 pixels wide, so all 32 pixels lie side by side in row
                     // 0 and none wraps to row 1.
                     EXPECT_EQ(Drawn(r, 0, 0, 32, 32), PixelValues(32));
                     EXPECT_EQ(r.pixel(0, 1), 0);
                   }});
  cases.push_back({"image outside the screen", with([](GifSpec& s) { s.left = s.top = 60000; }), 0,
                   "", [](const Result& r) {
                     // Pixels are unsigned bytes, so a sum of 0 means that each of them is 0.
                     EXPECT_EQ(std::accumulate(r.screen.begin(), r.screen.end(), 0), 0);
                   }});
  cases.push_back({"image past column 65535 is not wrapped", with([](GifSpec& s) {
                     // The image covers columns 65530 to 65545. In 16-bit arithmetic the last ten
                     // would wrap to columns 0 to 9 and appear at the left edge.
                     s.left = 65530;
                     s.width = 16;
                     s.height = 2;
                   }),
                   0, "", [](const Result& r) {
                     EXPECT_EQ(std::accumulate(r.screen.begin(), r.screen.end(), 0), 0);
                   }});
  // No pixel has a place in an image of width 0, yet the data must still be passed over to find
  // the trailer, and the file counts as shown.
  cases.push_back({"zero-width image with data", with([](GifSpec& s) { s.width = 0; }), 0, "",
                   [](const Result& r) {
                     EXPECT_EQ(std::accumulate(r.screen.begin(), r.screen.end(), 0), 0);
                   }});
  for (uint8_t size : {0, 1, 9, 255})
    cases.push_back({"minimum code size outside 2..8",
                     with([size](GifSpec& s) { s.min_code_size = size; }), exit_byte(-6),
                     "Error LZW minimum code size not supported, only 2 to 8\n",
                     [](const Result& r) { EXPECT_FALSE(r.graphics); }});
  // Code streams
  cases.push_back({"code beyond the next free code", with([](GifSpec& s) {
                     // After the clear code and a single pixel the next free code is 258, the
                     // highest that could be accepted here. Pixel 5 was drawn before the error and
                     // stays.
                     s.data = SubBlocks(PackCodes({256, 5, 4000, 257}));
                   }),
                   exit_byte(-16), kUndefined, [](const Result& r) {
                     EXPECT_EQ(Drawn(r, 0, 0, 4), (std::vector<uint8_t>{5, 0, 0, 0}));
                     EXPECT_TRUE(r.graphics) << "what could be drawn stays on the screen";
                   }});
  cases.push_back({"string code right after a clear code", with([](GifSpec& s) {
                     // 258 is the next free code, but a new string is made from the code before
                     // it, and after a clear code there is none.
                     s.data = SubBlocks(PackCodes({256, 5, 256, 258, 257}));
                   }),
                   exit_byte(-16), kUndefined, [](const Result& r) {
                     EXPECT_EQ(Drawn(r, 0, 0, 2), (std::vector<uint8_t>{5, 0}));
                   }});
  // Code 258 is the first string made: (1, 2).
  const auto expect_1212 = [](const Result& r) {
    EXPECT_EQ(Drawn(r, 0, 0, 5), (std::vector<uint8_t>{1, 2, 1, 2, 0}));
  };
  // The reader must start with a table that is already reset, because here 258 is used without a
  // clear code ahead of it.
  cases.push_back({"no clear code first", with([](GifSpec& s) {
                     s.width = 4;
                     s.height = 1;
                     s.data = SubBlocks(PackCodes({1, 2, 258, 257}));
                   }),
                   0, "", expect_1212});
  // The second clear code may not count as a string, or 258 would no longer be (1, 2).
  cases.push_back({"clear codes in a row", with([](GifSpec& s) {
                     s.width = 4;
                     s.height = 1;
                     s.data = SubBlocks(PackCodes({256, 256, 1, 2, 258, 257}));
                   }),
                   0, "", expect_1212});
  {
    // Codes 259..300 each defined through the one before, 259 through 300 itself, would loop;
    // the first, 300, names no string yet.
    std::vector<unsigned> loop = {256, 5, 300};
    // A reader that checks codes stops at the first 300, since only 258 is free then. The codes
    // added here matter to one that lets it through: they would close the chain into a ring, and
    // following it would have no end.
    for (unsigned c = 259; c <= 300; ++c) loop.push_back(c);
    loop.push_back(300);
    loop.push_back(257);
    cases.push_back({"prefix chain loops", with([&](GifSpec& s) {
                       s.width = s.height = 1000;  // the loop comes before the image is full
                       s.data = SubBlocks(PackCodes(loop));
                     }),
                     exit_byte(-16), kUndefined,
                     [](const Result& r) { EXPECT_TRUE(r.graphics) << "no text mode"; }});
  }
  cases.push_back({"end code too early", with([](GifSpec& s) {
                     // The end code is obeyed although 30 of the 32 pixels are missing; the codes
                     // 3 and 4 behind it are not drawn.
                     s.data = SubBlocks(PackCodes({256, 1, 2, 257, 3, 4, 257}));
                   }),
                   exit_byte(-16), kIncomplete, [](const Result& r) {
                     EXPECT_EQ(Drawn(r, 0, 0, 4), (std::vector<uint8_t>{1, 2, 0, 0}));
                   }});
  cases.push_back({"no end code before the terminator", with([](GifSpec& s) {
                     // All 32 pixels are there when the block terminator comes, so the missing end
                     // code is no error.
                     s.data = SubBlocks(PackCodes(Concat({{256}, PixelCodes(32)})));
                   }),
                   0, "", ExpectBasicPixels});
  cases.push_back({"more pixels than width x height", with([](GifSpec& s) {
                     // 40 pixels for 32 places: the last 8 are dropped and would otherwise land in
                     // row 4.
                     s.data = SubBlocks(PackCodes(Concat({{256}, PixelCodes(40), {257}})));
                   }),
                   0, "", [](const Result& r) {
                     ExpectBasicPixels(r);
                     EXPECT_EQ(Drawn(r, 0, 4, 8), std::vector<uint8_t>(8, 0)) << "nothing below";
                   }});
  cases.push_back({"one-byte sub-blocks", with([](GifSpec& s) {
                     // A 9-bit code never fits in one byte, so here each code crosses from one
                     // sub-block to the next.
                     s.data = SubBlocks(PackCodes(Concat({{256}, PixelCodes(32), {257}})), 1);
                   }),
                   0, "", ExpectBasicPixels});
  cases.push_back({"data after the end code is skipped", with([](GifSpec& s) {
                     Bytes data = PackCodes(Concat({{256}, PixelCodes(32), {257}}));
                     // The 300 extra bytes run over several sub-blocks. The reader has to step
                     // over them by their lengths to reach the terminator and then the trailer.
                     data.insert(data.end(), 300, 0xAB);
                     s.data = SubBlocks(data, 100);
                   }),
                   0, "", ExpectBasicPixels});
  cases.push_back({"zero-length sub-block in the middle", with([](GifSpec& s) {
                     const Bytes data = PackCodes(Concat({{256}, PixelCodes(32), {257}}));
                     // Ten bytes are 80 bits: the clear code, seven pixels (72 bits) and the low 8
                     // bits of the eighth pixel. Its missing top bit reads as 0, so it still comes
                     // out as 1 and eight pixels are drawn.
                     s.data = SubBlocks(Bytes(data.begin(), data.begin() + 10));
                     // The zero length ends the image data, so the reader looks for the trailer
                     // here and finds the length byte of this rest. That error is reported rather
                     // than the incomplete image.
                     const Bytes rest = SubBlocks(Bytes(data.begin() + 10, data.end()));
                     s.data.insert(s.data.end(), rest.begin(), rest.end());
                   }),
                   exit_byte(-6), kTrailerError, [](const Result& r) {
                     EXPECT_EQ(Drawn(r, 0, 0, 8), PixelValues(8));
                     EXPECT_FALSE(r.graphics);
                   }});
  {
    // 241 codes of 255 (bytes FF FE FD ... repeating), cut after the low 8 bits of the last one,
    // in the second sub-block: its missing bit is 0, not what the window held before.
    Bytes data = PackCodes(Concat({{256}, std::vector<unsigned>(300, 255)}));
    // 271 bytes are 2168 bits: 240 whole codes of 9 bits, the clear code among them, and 8 bits
    // more. With a 0 for the missing bit those read as 255, the 240th pixel; with a 1 they would
    // be 511, which is no pixel. Pixels 240 and 241 must stay 0.
    data.resize(271);
    cases.push_back({"block terminator in the middle of a code", with([&](GifSpec& s) {
                       s.width = s.height = s.screen_w = s.screen_h = 16;
                       s.data = SubBlocks(data);
                     }),
                     exit_byte(-16), kIncomplete, [](const Result& r) {
                       std::vector<uint8_t> expected(242, 255);
                       expected[240] = expected[241] = 0;
                       EXPECT_EQ(Drawn(r, 0, 0, 242, 16), expected);
                     }});
  }
  cases.push_back({"sub-block longer than the file", with([](GifSpec& s) {
                     s.data = SubBlocks(PackCodes(Concat({{256}, PixelCodes(32), {257}})));
                     // The length byte now promises 250 bytes where 39 follow. Terminator and
                     // trailer are removed as well, so the file ends inside the sub-block.
                     s.data[0] = 250;
                     s.data.pop_back();
                     s.after.clear();
                   }),
                   exit_byte(-6), kTrailerError});
  cases.push_back({"two images", with([](GifSpec& s) {
                     // A second image separator stands where the trailer belongs. The first image
                     // has been drawn by then and its pixels are kept.
                     s.after = {0x2C, 0, 0};
                   }),
                   exit_byte(-6), kTrailerError, ExpectBasicPixels});
  cases.push_back({"extension after the image",
                   with([](GifSpec& s) { s.after = {0x21, 0xFE, 1, 'x', 0, 0x3B}; }), 0, ""});
  cases.push_back({"no trailer", with([](GifSpec& s) { s.after.clear(); }), exit_byte(-6),
                   kTrailerError, ExpectBasicPixels});
  return cases;
}

TEST(GifReader, MalformedFiles) {
  for (const BadCase& c : BadGifs()) {
    SCOPED_TRACE(c.name);
    // The run hands back signal, stall, status, output and screen, so a crash or a hang shows up
    // as a failed check with the name of the case.
    const Result r = RunWithFiles(
        [] {
          DisplayGIFFile("in.gif", 0);
          return 0;
        },
        {{"in.gif", c.file}});
    // After a signal the remaining results mean nothing, so the test stops here; the checks below
    // let the other cases go on.
    ASSERT_EQ(r.signal, 0);
    EXPECT_FALSE(r.stalled);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    if (c.check) c.check(r);
  }
}

TEST(GifReader, MissingFile) {
  const Result r = RunWithFiles(
      [] {
        // The dot in the directory name is not an extension: .gif is still added, as the message
        // shows.
        DisplayGIFFile("d.v1/missing", 0);
        return 0;
      },
      {});
  EXPECT_EQ(r.status, exit_byte(-2));
  EXPECT_EQ(r.out, "GIF file: d.v1/missing.gif not found\n");
}

// Every prefix of a valid file: the message of the part that is cut off; the pixels drawn
// before the end of the data are those of the picture.
TEST(GifReader, EveryTruncation) {
  const Picture f = LetterF();
  const Bytes file = SaveGIF(f);
  // Both ends are included: length 0 is an empty file, and the full length is the control that
  // must succeed.
  for (size_t len = 0; len <= file.size(); ++len) {
    SCOPED_TRACE(len);
    const Result r = RunWithFiles(
        [] {
          DisplayGIFFile("cut.gif", 0);
          return 0;
        },
        {{"cut.gif", Bytes(file.begin(), file.begin() + static_cast<long>(len))}});
    ASSERT_EQ(r.signal, 0);
    std::string expected;
    int status = exit_byte(-6);
    if (len < 6) {
      expected = "Error reading GIF file header\n";
      status = exit_byte(-4);
    } else if (len < 13) {
      // The limits add up the parts of the file: 6 bytes of signature, 7 of screen descriptor
      // (13), 256 x 3 of colour table (781) and 10 of image descriptor (791).
      expected = "Error reading LSD\n";
    } else if (len < 781) {
      expected = "Error reading GCT\n";
    } else if (len < 791) {
      expected = "Error reading ID\n";
    } else if (len < file.size()) {
      // This covers a cut anywhere from the code size byte to the trailer. The missing trailer is
      // reported even when pixels are missing too.
      expected = "Error reading trailer or multiple images in GIF file\n";
    } else {
      status = 0;
    }
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.out, expected);
    // Below 791 bytes the image descriptor is not complete and there is nothing to draw.
    if (len >= 791) {
      const std::vector<uint8_t> shown = Drawn(r, 0, 0, 30, 6);
      // k counts the leading pixels that match the picture, and what follows must be untouched. A
      // 0 in the picture also matches an undrawn pixel, so k can exceed the number of pixels
      // drawn.
      size_t k = 0;
      while (k < shown.size() && shown[k] == f.pixels[k]) ++k;
      EXPECT_EQ(std::vector<uint8_t>(shown.begin() + static_cast<long>(k), shown.end()),
                std::vector<uint8_t>(shown.size() - k, 0))
          << "a prefix of the picture, nothing else";
      // Once the block terminator is there, every code is read.
      if (len >= file.size() - 1) {
        EXPECT_EQ(k, shown.size());
      }
    }
  }
}

// Once the table holds 4096 entries without a clear code, 12-bit codes go on referring to it.
TEST(GifReader, FullTableWithoutClearCode) {
  std::vector<unsigned> codes = {256};
  std::vector<uint8_t> expected;
  std::vector<unsigned> singles;
  // Each single after the first makes one string, so the 3839th makes entry 4095 and fills the
  // table. The other 61 codes are read with a full table and must not add to it or overwrite it.
  for (int i = 0; i < 3900; ++i) {
    // Steps of 7 run through all 256 values before one repeats, and i / 256 shifts each round by
    // one.
    singles.push_back(static_cast<unsigned>((i * 7 + i / 256) % 256));
    codes.push_back(singles.back());
    expected.push_back(static_cast<uint8_t>(singles.back()));
  }
  // Entry 258 + j holds single j followed by single j + 1.
  for (unsigned entry : {300u, 4000u, 4095u, 258u}) {
    // Entry 300, for example, is singles 42 and 43, the pixels 38 and 45. 4095 is the last entry
    // and 258 the first, which would be wrong if the table had started again after filling up.
    codes.push_back(entry);
    expected.push_back(static_cast<uint8_t>(singles[entry - 258]));
    expected.push_back(static_cast<uint8_t>(singles[entry - 258 + 1]));
  }
  codes.push_back(257);
  GifSpec s = Basic();
  s.width = 977;  // 3900 + 4 x 2 pixels: the image complete
  s.height = 4;
  s.screen_w = 977;
  s.screen_h = 4;
  s.data = SubBlocks(PackCodes(codes));
  const Result r = RunWithFiles(
      [] {
        DisplayGIFFile("full.gif", 0);
        return 0;
      },
      {{"full.gif", BuildGif(s)}});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Drawn(r, 0, 0, static_cast<int>(expected.size()), 977), expected);
}

// A local colour table replaces the global one for the registers it covers.
TEST(GifReader, LocalColorTable) {
  struct Case {
    uint8_t packed;
    int entries;
  };
  // Bit 7 announces a local table and the low three bits give its size: 7 means 2^8 = 256 entries,
  // 1 means 2^2 = 4.
  for (const Case& c : {Case{0x87, 256}, {0x81, 4}}) {
    SCOPED_TRACE(c.entries);
    GifSpec s = Basic();
    Palette local = DistinctPalette();
    // Reversed, entry i of the local table is entry 255 - i of the global one, so the two differ
    // and the palette shows which was loaded.
    std::reverse(local.begin(), local.end());
    s.id_packed = c.packed;
    const Bytes colors = FileColors(local);
    // Three bytes per entry: 768 for the full table, 12 for the one of 4. The length must agree
    // with the packed field, or the reader would take the code size from the wrong place.
    s.local_table.assign(colors.begin(), colors.begin() + 3 * c.entries);
    const Result r = RunWithFiles(
        [] {
          DisplayGIFFile("local.gif", 0);
          return 0;
        },
        {{"local.gif", BuildGif(s)}});
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectBasicPixels(r);
    const Palette global = DistinctPalette();
    for (int i = 0; i < 256; ++i) {
      // With 4 entries, registers 0 to 3 come from the local table and 4 to 255 keep the global
      // colours, so the global table has to be loaded as well.
      const pc::Rgb6 want = i < c.entries ? local[i] : global[i];
      EXPECT_EQ(r.palette[i].r, want.r) << i;
      EXPECT_EQ(r.palette[i].g, want.g) << i;
      EXPECT_EQ(r.palette[i].b, want.b) << i;
    }
  }
}

}  // namespace
}  // namespace imagetest
