/*
 * Checks the platform layer that the programs run on: palette, graphics calls, pixel store, BIOS
 * mode calls, key codes, console input and the scripted runner. Many graphics tests call the layer
 * directly and go through start_graphics, which leaves the wanted mode in a global for the detect
 * callback to hand to initgraph. They share one screen object, so each starts graphics anew before
 * relying on its contents. The console and runner tests instead pass a small program and a script
 * of input to pc::testing::run, then judge the result it returns, such as output, status, tones
 * and files.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/testing/runner.h"

namespace {

using pc::testing::at_once;
using pc::testing::on_wait;
using pc::testing::Script;

// detect takes no arguments, so the mode reaches it through this variable, which has to be set
// before initgraph is called.
int detected_mode = 0;
int detect() {
  return detected_mode;
}

// The ASSERT macros need a void function, and a failure leaves only this helper: the calling test
// still goes on. Because graphresult resets what it reports, a caller cannot ask for the same
// result again.
void start_graphics(int mode) {
  detected_mode = mode;
  pc::installuserdriver("Svga256", detect);
  int driver = 0, gmode = 0;
  pc::initgraph(&driver, &gmode, "");
  ASSERT_EQ(pc::graphresult(), pc::grOk);
  ASSERT_EQ(gmode, mode);
}

TEST(Palette, DefaultEntriesProgramsRelyOn) {
  const auto& p = pc::default_palette();
  struct Case {
    int reg;
    uint8_t r, g, b;
  };
  // Components are six-bit values, so 63 is full intensity. Entries 16 to 31 form a ramp of greys
  // from black to white, which the loop below checks step by step.
  for (const Case& c : {Case{0, 0, 0, 0}, Case{7, 42, 42, 42}, Case{8, 21, 21, 21},
                        Case{15, 63, 63, 63}, Case{16, 0, 0, 0}, Case{31, 63, 63, 63},
                        Case{32, 0, 0, 63}, Case{40, 63, 0, 0}, Case{255, 0, 0, 0}}) {
    SCOPED_TRACE(c.reg);
    EXPECT_EQ(p[c.reg].r, c.r);
    EXPECT_EQ(p[c.reg].g, c.g);
    EXPECT_EQ(p[c.reg].b, c.b);
  }
  for (int i = 17; i < 32; ++i) EXPECT_GT(p[i].r, p[i - 1].r) << "greys rise at " << i;
}

TEST(Palette, EverySixBitValueShowsAsItsEightBitIntensity) {
  // The top two bits are repeated at the bottom so that the range ends exactly at 255: 63 gives
  // 252 | 3 = 255, where a bare shift would stop at 252. The result stays within 1 of true
  // scaling; 15 gives 60 against 60.7.
  for (int v = 0; v < 64; ++v) {
    const int shown = pc::dac_to_8bit(static_cast<uint8_t>(v));
    EXPECT_EQ(shown, (v << 2) | (v >> 4));
    EXPECT_LE(std::abs(shown - v * 255.0 / 63.0), 1.0) << v;
  }
  EXPECT_EQ(pc::dac_to_8bit(63), 255);
  EXPECT_EQ(pc::dac_to_8bit(0), 0);
}

TEST(Graphics, DetectCallbackChoosesModeAndStartClearsScreen) {
  for (int mode = 0; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    // A mark from before the start, which must read as 0 once graphics has started.
    pc::screen().put(5, 5, 99);
    start_graphics(mode);
    EXPECT_EQ(pc::screen().width(), pc::mode_size(mode).width);
    EXPECT_EQ(pc::screen().height(), pc::mode_size(mode).height);
    EXPECT_EQ(pc::screen().get(5, 5), 0);
    EXPECT_EQ(pc::screen().dac(15).r, 63);
  }
}

TEST(Graphics, InvalidModeFromCallbackIsAnError) {
  // Outside the modes 0 to 4 used above. start_graphics cannot serve here because it asserts
  // success.
  detected_mode = 9;
  pc::installuserdriver("Svga256", detect);
  int driver = 0, gmode = 0;
  pc::initgraph(&driver, &gmode, "");
  // Kept in a variable because the first read resets the result, and the message lookup below
  // still needs the code.
  const int result = pc::graphresult();
  EXPECT_NE(result, pc::grOk);
  EXPECT_EQ(pc::graphresult(), pc::grOk) << "reading the result resets it";
  EXPECT_STRNE(pc::grapherrormsg(result), "");
}

TEST(Graphics, ExclusiveOrPutInsideAndOutsideTheScreen) {
  start_graphics(pc::kMode320x200);
  pc::putpixel(1, 1, 255);
  // The buffer must have the size imagesize reports before getimage writes into it.
  std::vector<uint8_t> dot(pc::imagesize(1, 1, 1, 1));
  pc::getimage(1, 1, 1, 1, dot.data());
  // The image holds 255 and so does the pixel, so the exclusive or gives 0.
  pc::putimage(1, 1, dot.data(), pc::XOR_PUT);
  EXPECT_EQ(pc::getpixel(1, 1), 0);
  pc::putpixel(10, 10, 0x21);
  pc::putimage(10, 10, dot.data(), pc::XOR_PUT);
  EXPECT_EQ(pc::getpixel(10, 10), 0x21 ^ 0xFF);
  // A second put with the same image undoes the first: 0x21 ^ 0xFF = 0xDE, and 0xDE ^ 0xFF = 0x21
  // again.
  pc::putimage(10, 10, dot.data(), pc::XOR_PUT);
  EXPECT_EQ(pc::getpixel(10, 10), 0x21);
  // Comparing the plot counter catches a stray write anywhere, which reading back a few chosen
  // pixels would not.
  const uint64_t before = pc::screen().plotted();
  for (auto [x, y] : {std::pair{320, 0}, {0, 200}, {320, 200}, {-1, 5}, {5, -1}, {40000, 40000}})
    pc::putimage(x, y, dot.data(), pc::XOR_PUT);
  EXPECT_EQ(pc::screen().plotted(), before) << "puts beyond the screen change nothing";
}

TEST(Graphics, ColourIndexIsItsLowByte) {
  start_graphics(pc::kMode320x200);
  pc::putpixel(3, 3, 256 + 17);
  EXPECT_EQ(pc::getpixel(3, 3), 17);
  // In two's complement the low byte of -2 is 0xFE, that is 254.
  pc::putpixel(4, 3, -2);
  EXPECT_EQ(pc::getpixel(4, 3), 254);
}

TEST(Screen, OffScreenStoreHoldsRequestedSizeAndNoMore) {
  // The request has to precede the start of graphics, which is when it takes effect. The store may
  // be larger than the visible 1024x768.
  pc::screen().request_store(2000, 1500);
  start_graphics(pc::kMode1024x768);
  pc::Screen& s = pc::screen();
  // The last cell of a 2000x1500 store. One step further on either axis is outside, where writes
  // are dropped and reads give 0.
  s.put(1999, 1499, 7);
  s.put(1500, 100, 9);
  EXPECT_EQ(s.get(1999, 1499), 7);
  EXPECT_EQ(s.get(1500, 100), 9);
  s.put(2000, 0, 5);
  s.put(0, 1500, 5);
  EXPECT_EQ(s.get(2000, 0), 0);
  EXPECT_EQ(s.get(0, 1500), 0);
  s.put(-1, -1, 5);
  EXPECT_EQ(s.get(-1, -1), 0);
  // An oversized request is cut down to the largest side allowed, not refused.
  pc::screen().request_store(100000, 100000);
  start_graphics(pc::kMode320x200);
  EXPECT_EQ(s.store_width(), pc::kMaxStoreSide);
  EXPECT_EQ(s.store_height(), pc::kMaxStoreSide);
  // Takes back the large request, so the store shrinks to the screen and column 320 no longer
  // exists. Later tests also start from this state.
  pc::screen().request_store(0, 0);
  start_graphics(pc::kMode320x200);
  s.put(320, 0, 5);
  EXPECT_EQ(s.get(320, 0), 0);
}

TEST(Bios, VbeModeSetKeepsOrClearsMemory) {
  start_graphics(pc::kMode640x480);
  pc::putpixel(7, 7, 42);
  // Function 4F02h sets a VBE mode. 0x8101 is mode 0x101, 640x480, with bit 15 added, so the size
  // stays the same and the pixel can be looked up at the same place.
  pc::Regs r{.ax = 0x4F02, .bx = 0x8101};
  pc::int86(0x10, r);
  EXPECT_EQ(r.ax, 0x004F);
  EXPECT_EQ(pc::getpixel(7, 7), 42) << "bit 15 keeps display memory";
  // The same call without bit 15: mode 0x103 is 800x600, and the old pixel must be gone.
  r = {.ax = 0x4F02, .bx = 0x0103};
  pc::int86(0x10, r);
  EXPECT_EQ(pc::screen().width(), 800);
  EXPECT_EQ(pc::getpixel(7, 7), 0);
  // Function 4F03h returns the current mode in BX.
  r = {.ax = 0x4F03};
  pc::int86(0x10, r);
  EXPECT_EQ(r.bx, 0x103);
  r = {.ax = 0x4F02, .bx = 0x0177};
  pc::int86(0x10, r);
  EXPECT_NE(r.ax, 0x004F) << "an unknown mode is refused";
}

TEST(Keys, PcCodesOfEveryKey) {
  struct Case {
    pc::Key key;
    pc::KeyMods mods;
    std::vector<int> codes;
  };
  // Keys without a character give 0 and then a scan code. The first modifier flag changes the
  // arrow codes, Left from 75 to 115, while the second leaves Up at 72.
  const Case cases[] = {
      {pc::Key::Enter, {}, {13}},
      {pc::Key::Escape, {}, {27}},
      {pc::Key::Space, {}, {32}},
      {pc::Key::Backspace, {}, {8}},
      {pc::Key::Tab, {}, {9}},
      {pc::Key::Home, {}, {0, 71}},
      {pc::Key::Up, {}, {0, 72}},
      {pc::Key::PgUp, {}, {0, 73}},
      {pc::Key::Left, {}, {0, 75}},
      {pc::Key::Right, {}, {0, 77}},
      {pc::Key::End, {}, {0, 79}},
      {pc::Key::Down, {}, {0, 80}},
      {pc::Key::PgDn, {}, {0, 81}},
      {pc::Key::Ins, {}, {0, 82}},
      {pc::Key::Del, {}, {0, 83}},
      {pc::Key::Left, {true, false}, {0, 115}},
      {pc::Key::Right, {true, false}, {0, 116}},
      {pc::Key::Up, {true, false}, {0, 141}},
      {pc::Key::Down, {true, false}, {0, 145}},
      {pc::Key::F1, {}, {0, 59}},
      {pc::Key::Up, {false, true}, {0, 72}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    EXPECT_EQ(pc::pc_codes(c.key, c.mods), c.codes);
  }
}

TEST(Console, ExtendedKeyArrivesAsZeroThenScanCode) {
  auto r = pc::testing::run(
      [] {
        // Three calls for two keys, since the extended key takes two reads. The third read waits,
        // which releases the 'g'.
        for (int i = 0; i < 3; ++i) std::printf("%d ", pc::getch());
        return 0;
      },
      Script{.keys = {at_once({0, 72}), on_wait({'g'})}});
  EXPECT_EQ(r.out, "0 72 103 ");
  EXPECT_EQ(r.status, 0);
}

// Prints the inputs a program takes, in order: keys as numbers, mouse events as L/R/U/D@x,y.
int print_inputs(int n) {
  for (int i = 0; i < n; ++i) {
    // The button's value indexes the string "LRUD", so its order must stay left, right, wheel up,
    // wheel down.
    const pc::Input in = pc::get_input();
    if (in.is_mouse)
      std::printf("%c@%d,%d ", "LRUD"[static_cast<int>(in.mouse.button)], in.mouse.x, in.mouse.y);
    else
      std::printf("%d ", in.key);
  }
  return 0;
}

TEST(Console, MouseEventsComeInOrderWithTheKeys) {
  const Script script{
      .keys = {
          pc::testing::mouse_at_once({pc::testing::left_click(3, 4)}), at_once({'a'}),
          pc::testing::mouse_on_wait({pc::testing::wheel_up(5, 6), pc::testing::right_click(7, 8)}),
          on_wait({0, 72}), pc::testing::mouse_on_wait({pc::testing::wheel_down(1, 2)})}};
  // Seven inputs: four mouse events, the 'a', and the extended key, which counts as two.
  auto inputs = pc::testing::run([] { return print_inputs(7); }, script);
  EXPECT_EQ(inputs.out, "L@3,4 97 U@5,6 R@7,8 0 72 D@1,2 ");
  // A program reading keys only never sees the mouse.
  auto keys = pc::testing::run(
      [] {
        // The click ahead of the 'a' does not hide it: kbhit reports the key without consuming it,
        // so getch still returns 97 next.
        std::printf("%d ", pc::kbhit());
        for (int i = 0; i < 3; ++i) std::printf("%d ", pc::getch());
        return 0;
      },
      script);
  EXPECT_EQ(keys.out, "1 97 0 72 ");
}

TEST(Console, WaitingAfterTheScriptEndsIsReportedAsStall) {
  // No script is given, so the wait could never end; the runner stops the program with a status of
  // its own.
  auto r = pc::testing::run([] { return pc::getch(); });
  EXPECT_TRUE(r.stalled);
  EXPECT_EQ(r.status, pc::kStalledStatus);
}

TEST(Console, StdinReadTakesScriptThenEndOfInputAsEnter) {
  auto r = pc::testing::run(
      [] {
        // The script holds one character, 120 for 'x'. Each read after that gives 10, so a program
        // waiting for Enter does not hang.
        for (int i = 0; i < 3; ++i) std::printf("[%d]", pc::read_stdin_char());
        return 0;
      },
      Script{.stdin_text = "x"});
  EXPECT_EQ(r.out, "[120][10][10]");
}

TEST(Console, TonesAndPausesRunOnTheVirtualClock) {
  auto r = pc::testing::run([] {
    pc::sound(700);
    pc::delay(100);
    pc::nosound();
    // A pause with the sound off, which must not show up as a tone or lengthen one.
    pc::sleep(10);
    pc::sound(1000);
    pc::delay(200);
    pc::nosound();
    return 3;
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.tones, (std::vector<pc::Tone>{{700, 100}, {1000, 200}}));
}

TEST(Console, StatusChangesAreRecorded) {
  auto r = pc::testing::run([] {
    pc::set_status("1% drawn");
    // Repeats the current text, so it adds no entry: only changes are recorded.
    pc::set_status("1% drawn");
    pc::set_status("complete");
    return 0;
  });
  EXPECT_EQ(r.statuses, (std::vector<std::string>{"1% drawn", "complete"}));
}

TEST(Graphics, NoDisplayGivesErrorAndPlainMessage) {
  auto r = pc::testing::run(
      [] {
        // A valid mode, so the error can only come from the missing display.
        detected_mode = 0;
        pc::installuserdriver("Svga256", detect);
        int driver = 0, gmode = 0;
        pc::initgraph(&driver, &gmode, "");
        const int error = pc::graphresult();
        std::printf("%d|%s", error != 0, pc::grapherrormsg(error));
        return 0;
      },
      Script{.no_display = true});
  EXPECT_EQ(r.out, "1|cannot open a graphics window (no display to open a window on)");
}

TEST(Runner, EndHooksRunAndFilesComeBack) {
  Script script;
  script.files["in.txt"] = {'h', 'i'};
  auto r = pc::testing::run(
      []() -> int {
        // The hook runs after end_program is called, and its output is still captured, hence "end
        // hook".
        pc::at_end([] { std::printf("hook"); });
        if (std::FILE* f = std::fopen("out.bin", "wb")) {
          std::fputs("ok", f);
          std::fclose(f);
        }
        std::printf("end ");
        pc::end_program(250);
      },
      script);
  EXPECT_EQ(r.status, 250);
  EXPECT_EQ(r.out, "end hook");
  EXPECT_EQ(r.files["in.txt"], (std::vector<uint8_t>{'h', 'i'}));
  EXPECT_EQ(r.files["out.bin"], (std::vector<uint8_t>{'o', 'k'}));
}

TEST(Runner, ScreenSurvivesTextModeForInspection) {
  auto r = pc::testing::run([] {
    start_graphics(pc::kMode320x200);
    pc::putpixel(2, 1, 77);
    pc::textmode(pc::C80);
    // Graphics has ended, so this put is dropped, while the size and the earlier pixel remain
    // readable in the result.
    pc::putpixel(3, 1, 78);
    return 0;
  });
  EXPECT_FALSE(r.graphics);
  ASSERT_EQ(r.width, 320);
  EXPECT_EQ(r.pixel(2, 1), 77);
  EXPECT_EQ(r.pixel(3, 1), 0) << "text mode takes no pixels";
}

}  // namespace
