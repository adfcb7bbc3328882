/*
 * Loads the explorers' palette into the screen's DAC at a chosen brightness and reads the
 * registers back. Entries 20 to 127 hold a circle of 108 hues dimmed by the brightness; 128 to 235
 * hold the same hues at full strength, running backwards from half a turn away. The brightness is
 * a global that MyPalette reads, so load_palette sets it before the call.
 */
#include <gtest/gtest.h>

#include "explorer/palette.h"
#include "platform/screen.h"

namespace {

struct Entry {
  int reg;
  uint8_t r, g, b;
};

void load_palette(float bright) {
  pc::screen().set_graphics(0);
  explorer::scales = bright;
  explorer::MyPalette();
}

void expect_entries(std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) {
    const pc::Rgb6 c = pc::screen().dac(e.reg);
    EXPECT_EQ(c.r, e.r) << "entry " << e.reg;
    EXPECT_EQ(c.g, e.g) << "entry " << e.reg;
    EXPECT_EQ(c.b, e.b) << "entry " << e.reg;
  }
}

TEST(Palette, DefaultBrightness) {
  load_palette(0.75f);
  expect_entries({{20, 0, 0, 47},
                  {38, 0, 47, 47},
                  {21, 0, 11, 47},
                  {235, 63, 63, 0},
                  {181, 0, 0, 63},
                  {218, 63, 15, 0},
                  {240, 0, 0, 0},
                  {247, 63, 63, 63},
                  {248, 63, 63, 63},
                  {255, 63, 63, 63}});
  // scale is a variable apart from scales: it reads 1 here although the brightness was 0.75.
  EXPECT_EQ(explorer::scale, 1.0f);
}

TEST(Palette, RegisterValueByLevel) {
  // Level 18 is the strongest: 63 in the bright circle, and 63 * 0.75 = 47.25, held as 47, in the
  // dim one.
  const uint8_t dim[19] = {0,  11, 15, 19, 22, 25, 27, 29, 31, 33,
                           35, 37, 39, 40, 42, 43, 45, 46, 47};
  const uint8_t full[19] = {0,  15, 21, 26, 30, 33, 36, 39, 42, 45,
                            47, 49, 52, 54, 56, 58, 60, 62, 63};
  load_palette(0.75f);
  // Entries 20..37 hold (0, g, 18) for g = 0..17; entry 38 holds (0, 18, 18).
  for (int g = 0; g <= 18; ++g) {
    EXPECT_EQ(pc::screen().dac(20 + g).g, dim[g]) << g;
    EXPECT_EQ(pc::screen().dac(20 + g).b, dim[18]) << g;
  }
  // Bright circle: entry 235 - m holds H((m + 54) mod 108); m = 54..71 is (0, g, 18).
  for (int g = 0; g <= 17; ++g) EXPECT_EQ(pc::screen().dac(235 - (54 + g)).g, full[g]) << g;
}

TEST(Palette, ZeroAndFullBrightness) {
  load_palette(0.0f);
  for (int e = 20; e <= 127; ++e) {
    const pc::Rgb6 c = pc::screen().dac(e);
    EXPECT_EQ(c.r + c.g + c.b, 0) << e;
  }
  expect_entries({{181, 0, 0, 63}, {235, 63, 63, 0}});
  load_palette(1.0f);
  expect_entries({{20, 0, 0, 63}, {181, 0, 0, 63}});
  for (int k = 0; k < 108; ++k) {
    const pc::Rgb6 dim = pc::screen().dac(20 + k);
    // Both entries hold the same hue: k = 0 compares 20 with 181, k = 54 compares 74 with 235.
    const pc::Rgb6 bright = pc::screen().dac(235 - ((k + 54) % 108));
    EXPECT_EQ(dim.r, bright.r);
    EXPECT_EQ(dim.g, bright.g);
    EXPECT_EQ(dim.b, bright.b);
  }
}

TEST(Palette, UntouchedEntriesKeepTheDefault) {
  load_palette(0.75f);
  // Several of these border what the palette writes: 19 and 236 enclose the circles, 239 and 241
  // entry 240, 246 and 249 the whites at 247 and 248.
  for (int e : {0, 7, 8, 15, 19, 236, 239, 241, 246, 249, 254}) {
    const pc::Rgb6 want = pc::default_palette()[e];
    const pc::Rgb6 got = pc::screen().dac(e);
    EXPECT_EQ(got.r, want.r) << e;
    EXPECT_EQ(got.g, want.g) << e;
    EXPECT_EQ(got.b, want.b) << e;
  }
}

}  // namespace
