/*
 * Keeps the emulated screen: its mode, its pixels of one byte each and its palette. set_graphics
 * gives the pixel store the larger of the mode's size and the size asked for through
 * request_store, so a request counts from the next mode set. set_text closes the store but keeps
 * the picture, and visible copies out just the mode's area in either state.
 */
#include "platform/screen.h"

#include <algorithm>

namespace pc {

namespace {
constexpr ModeSize kSizes[] = {{320, 200}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}};
constexpr int kLastMode = 4;
}  // namespace

ModeSize mode_size(int mode) {
  // Modes out of range are pulled in: -1 gives 320x200 and 9 gives 1024x768.
  return kSizes[std::clamp(mode, 0, kLastMode)];
}

int mode_for_size(unsigned width, unsigned height) {
  // Sizes never shrink from one mode to the next, so the first fit is the smallest: 640x401 passes
  // over 640x400 and gives mode 2. What fits none of the first four gets the last.
  for (int mode = 0; mode < kLastMode; ++mode)
    if (width <= static_cast<unsigned>(kSizes[mode].width) &&
        height <= static_cast<unsigned>(kSizes[mode].height))
      return mode;
  return kLastMode;
}

namespace {

std::array<Rgb6, 256> make_default_palette() {
  std::array<Rgb6, 256> p{};
  // The sixteen text colours.
  static constexpr Rgb6 kEga[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  std::copy(std::begin(kEga), std::end(kEga), p.begin());
  // Sixteen greys.
  static constexpr uint8_t kGrey[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                        28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) p[16 + i] = {kGrey[i], kGrey[i], kGrey[i]};
  // Nine rings of 24 hues: three intensities, each at three saturations. A ring runs
  // blue, magenta, red, yellow, green, cyan and back, over five levels from low to high.
  static constexpr uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  static constexpr uint8_t kR[24] = {0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                                     4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  static constexpr uint8_t kG[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3,
                                     4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1};
  static constexpr uint8_t kB[24] = {4, 4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
  for (int ring = 0; ring < 9; ++ring)
    for (int h = 0; h < 24; ++h) {
      const uint8_t* l = kLevels[ring];
      // Ring 0, hue 0 reads levels 0, 0 and 4 and puts blue {0, 0, 63} at 32; hue 4 puts magenta
      // {63, 0, 63} at 36. The last entry is 32 + 8 * 24 + 23 = 247.
      p[32 + ring * 24 + h] = {l[kR[h]], l[kG[h]], l[kB[h]]};
    }
  // 248..255 stay black.
  return p;
}

}  // namespace

const std::array<Rgb6, 256>& default_palette() {
  static const std::array<Rgb6, 256> palette = make_default_palette();
  return palette;
}

void Screen::set_graphics(int mode) {
  const ModeSize size = mode_size(mode);
  graphics_ = true;
  mode_ = mode;
  width_ = size.width;
  height_ = size.height;
  store_w_ = std::max(width_, request_w_);
  store_h_ = std::max(height_, request_h_);
  pixels_.assign(static_cast<size_t>(store_w_) * store_h_, 0);
  // Earlier palette changes do not survive a mode set.
  dac_ = default_palette();
  dirty_ = true;
}

// Call only in graphics mode: a second call would save a width of 0 in kept_w_, and visible would
// lose its row stride.
void Screen::set_text() {
  graphics_ = false;
  // The last picture stays readable for tests; new writes are dropped.
  kept_w_ = store_w_;
  store_w_ = 0;
  store_h_ = 0;
  dirty_ = true;
}

void Screen::request_store(int width, int height, int most) {
  request_w_ = std::clamp(width, 0, most);
  request_h_ = std::clamp(height, 0, most);
}

std::vector<uint8_t> Screen::visible() const {
  std::vector<uint8_t> out(static_cast<size_t>(width_) * height_);
  // Rows lie a store width apart: with an 800-wide store and a 320-wide mode, row 2 starts at 1600
  // in pixels_ and at 640 in out.
  const int stride = graphics_ ? store_w_ : kept_w_;
  if (pixels_.empty()) return out;
  for (int y = 0; y < height_; ++y)
    std::copy_n(pixels_.data() + static_cast<size_t>(y) * stride, width_,
                out.data() + static_cast<size_t>(y) * width_);
  return out;
}

}  // namespace pc
