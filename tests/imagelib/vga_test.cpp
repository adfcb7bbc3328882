/*
 * Checks the video layer from two sides: the BIOS register values each call sends, read back from
 * a log, and the effect on the emulated screen, read back through the matching getters. The screen
 * and the log are shared by the whole process, so tests that draw, set colors or compare modes
 * first select a mode of their own. Calls expected to end the program go through pc::testing::run,
 * which hands back their status and output.
 */
#include <gtest/gtest.h>

#include "imagelib/gif.h"
#include "imagelib/pcx.h"
#include "imagelib/vga.h"
#include "platform/bios.h"
#include "platform/screen.h"
#include "platform/testing/runner.h"
#include "tests/support/image_support.h"

namespace {

// The one request a call made.
pc::Regs request_of(const std::function<void()>& call) {
  // Drops requests recorded earlier, so that the count below covers this call alone.
  pc::take_bios_log();
  pc::set_bios_logging(true);
  call();
  pc::set_bios_logging(false);
  auto log = pc::take_bios_log();
  EXPECT_EQ(log.size(), 1u);
  // The size check above does not stop the function; with an empty log, at() throws and so fails
  // the test instead of reading past the end.
  EXPECT_EQ(log.at(0).intno, 0x10);
  return log.at(0).regs;
}

TEST(SelectVideoMode, ModeForImageSize) {
  struct Case {
    unsigned w, h;
    int mode;
  };
  // Both dimensions must fit, and one pixel too many in either moves to a later mode: 640x400
  // gives 1, 640x401 gives 2, and 641x1 gives 3 for its width alone. Sizes beyond 800x600 all give
  // 4, even 2000x2000.
  for (const Case& c : {Case{320, 200, 0},
                        {321, 200, 1},
                        {320, 201, 1},
                        {640, 400, 1},
                        {640, 401, 2},
                        {640, 480, 2},
                        {641, 1, 3},
                        {800, 600, 3},
                        {800, 601, 4},
                        {0, 0, 0},
                        {1024, 768, 4},
                        {2000, 2000, 4}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(SelectVideoMode(c.w, c.h, 0), c.mode) << "the third argument is ignored";
    EXPECT_EQ(pc::screen().mode(), c.mode);
    EXPECT_EQ(DetectVGA256(), c.mode);
  }
}

TEST(SelectVideoMode, KeepsLargeImagesOffScreen) {
  SelectVideoMode(2000, 1500, 1);
  // The last valid corner of a 2000x1500 image. One column further, x = 2000, is outside and reads
  // as 0.
  SetPixelValue(1999, 1499, 33);
  EXPECT_EQ(GetPixelValue(1999, 1499), 33u);
  EXPECT_EQ(GetPixelValue(2000, 1499), 0u);
}

TEST(SelectVideoMode, FailureEndsWithMessageAndStatusOne) {
  auto r = pc::testing::run(
      [] {
        SelectVideoMode(320, 200, 1);
        // Reached only if the call returns; status 0 would then fail the check for 1.
        return 0;
      },
      {.no_display = true});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Graphics error: cannot open a graphics window (no display to open a window on)\n");
}

// Showing a file without a screen ends as the video layer does, after the file was read up to
// its image.
TEST(SelectVideoMode, DisplayWithoutAScreenEndsWithTheSameMessage) {
  const imagetest::Picture f = imagetest::LetterF();
  for (const bool gif : {true, false}) {
    const std::string name = gif ? "F.GIF" : "F.PCX";
    const auto r = pc::testing::run(
        [&] {
          if (gif)
            DisplayGIFFile(name.c_str(), 0);
          else
            DisplayPCXFile(name.c_str(), 0);
          return 0;
        },
        {.no_display = true,
         .files = {{name, gif ? imagetest::SaveGIF(f) : imagetest::SavePCX(f)}}});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out,
              "Graphics error: cannot open a graphics window (no display to open a window on)\n")
        << name;
  }
}

TEST(Requests, EachOperationBuildsItsRequest) {
  SelectVideoMode(320, 200, 1);
  ColorRegister palette[256];
  struct Case {
    const char* name;
    std::function<void()> call;
    pc::Regs expected;
  };
  // Registers a row does not name keep their pc::Regs defaults and are compared too. Oversized
  // arguments show the masking: color parts 0x13F, 0x120 and 0x101 are cut to 0x3F, 0x20 and 0x01,
  // giving dx 0x3F00 and cx 0x2001. For VESA modes the second argument alone decides bit 15: 0
  // turns 0x101 into 0x8101, 1 turns 0x8101 into 0x0101.
  const Case cases[] = {
      {"SetTextMode", [] { SetTextMode(); }, {.ax = 0x0003}},
      {"SetStandardVideoMode", [] { SetStandardVideoMode(0x113); }, {.ax = 0x0013}},
      {"GetStandardVideoMode", [] { GetStandardVideoMode(); }, {.ax = 0x0F00}},
      {"GetVESAVideoMode", [] { GetVESAVideoMode(); }, {.ax = 0x4F03}},
      {"SetVESAVideoMode keep", [] { SetVESAVideoMode(0x101, 0); }, {.ax = 0x4F02, .bx = 0x8101}},
      {"SetVESAVideoMode clear", [] { SetVESAVideoMode(0x8101, 1); }, {.ax = 0x4F02, .bx = 0x0101}},
      {"SetAColorReg",
       [] { SetAColorReg(7, 0x13F, 0x120, 0x101); },
       {.ax = 0x1010, .bx = 7, .cx = 0x2001, .dx = 0x3F00}},
      {"GetAColorReg",
       [] {
         unsigned r, g, b;
         GetAColorReg(9, &r, &g, &b);
       },
       {.ax = 0x1015, .bx = 9}},
      {"SetPixelValue",
       [] { SetPixelValue(300, 100, 0x1AB); },
       {.ax = 0x0CAB, .bx = 0, .cx = 300, .dx = 100}},
      {"GetPixelValue", [] { GetPixelValue(5, 6); }, {.ax = 0x0D00, .cx = 5, .dx = 6}},
      {"SetAllColorRegs",
       [&] { SetAllColorRegs(palette); },
       {.ax = 0x1012, .bx = 0, .cx = 256, .dx = 0, .es = palette}},
      {"GetAllColorRegs",
       [&] { GetAllColorRegs(palette); },
       {.ax = 0x1017, .bx = 0, .cx = 256, .dx = 0, .es = palette}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pc::Regs r = request_of(c.call);
    EXPECT_EQ(r.ax, c.expected.ax);
    EXPECT_EQ(r.bx, c.expected.bx);
    EXPECT_EQ(r.cx, c.expected.cx);
    EXPECT_EQ(r.dx, c.expected.dx);
    // Compares addresses, so the palette calls must pass the caller's own array, not a copy.
    EXPECT_EQ(r.es, c.expected.es);
  }
  // The cases above switched to text and VESA modes; this puts the shared screen back into a
  // graphics mode.
  SelectVideoMode(320, 200, 1);
}

TEST(Requests, CheckForVesaPassesItsScratchBuffer) {
  const pc::Regs r = request_of([] { CheckForVESA(); });
  EXPECT_EQ(r.ax, 0x4F00);
  // The buffer belongs to the callee, so its address can only be checked for not being null.
  EXPECT_NE(r.es, nullptr);
}

TEST(Vesa, ResultsOfModeCalls) {
  SelectVideoMode(640, 480, 1);
  EXPECT_EQ(SetVESAVideoMode(0x103, 1), 0);
  EXPECT_EQ(GetVESAVideoMode(), 0x103);
  EXPECT_EQ(pc::screen().width(), 800);
  // A refused mode is reported as -1, where an accepted one gives 0.
  EXPECT_EQ(SetVESAVideoMode(0x1FF, 1), -1);
}

TEST(Pixels, ValueIsLowByteAndRoundTrips) {
  SelectVideoMode(640, 480, 1);
  SetPixelValue(639, 479, 0x2F1);
  EXPECT_EQ(GetPixelValue(639, 479), 0xF1u);
  // The whole row is written before any of it is read, so a write that spilled into a neighbor
  // would show.
  for (unsigned v = 0; v < 256; ++v) SetPixelValue(v, 3, v);
  for (unsigned v = 0; v < 256; ++v) EXPECT_EQ(GetPixelValue(v, 3), v);
}

TEST(ColorRegs, SingleAndBlockRoundTrip) {
  SelectVideoMode(320, 200, 1);
  // Three different values, so that swapped color parts cannot pass.
  SetAColorReg(200, 63, 32, 1);
  unsigned r = 0, g = 0, b = 0;
  GetAColorReg(200, &r, &g, &b);
  EXPECT_EQ(r, 63u);
  EXPECT_EQ(g, 32u);
  EXPECT_EQ(b, 1u);

  ColorRegister in[256], out[256];
  // Each part stays within 0 to 63; entry 200, for example, is 8, 56, 55.
  for (int i = 0; i < 256; ++i)
    in[i] = {static_cast<BYTE>(i % 64), static_cast<BYTE>((i * 7) % 64),
             static_cast<BYTE>(63 - i % 64)};
  SetAllColorRegs(in);
  GetAllColorRegs(out);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out[i].Red, in[i].Red);
    EXPECT_EQ(out[i].Green, in[i].Green);
    EXPECT_EQ(out[i].Blue, in[i].Blue);
  }
}

TEST(TextMode, SetTextModeLeavesGraphics) {
  SelectVideoMode(320, 200, 1);
  SetTextMode();
  EXPECT_FALSE(pc::screen().graphics());
  EXPECT_EQ(GetStandardVideoMode(), 3u);
}

}  // namespace
