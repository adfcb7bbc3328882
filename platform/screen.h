// The emulated screen: text mode or a 256-colour mode, a byte per pixel, 256 colour registers
// of 6-bit components. Writes beyond the visible mode go to an off-screen store up to the size
// last requested by the video layer (at most 8192 x 8192); everything else is dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

struct Rgb6 {
  uint8_t r, g, b;
};

constexpr int kMaxStoreSide = 8192;  // what the video layer asks for at most

struct ModeSize {
  int width, height;
};
ModeSize mode_size(int mode);  // 0..4
// The first mode whose screen holds width x height; the largest when none does.
int mode_for_size(unsigned width, unsigned height);

// The standard VGA 256-colour default palette.
const std::array<Rgb6, 256>& default_palette();

// A 6-bit DAC value as the 8-bit intensity a display shows.
constexpr uint8_t dac_to_8bit(uint8_t v) {
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

class Screen {
 public:
  bool graphics() const { return graphics_; }
  int mode() const { return mode_; }  // driver mode 0..4 of the last graphics mode; -1 before
  int width() const { return width_; }
  int height() const { return height_; }
  int store_width() const { return store_w_; }
  int store_height() const { return store_h_; }

  // Enters graphics mode `mode`: clears every pixel and loads the default palette.
  void set_graphics(int mode);
  void set_text();
  // From the video layer, before a mode is set: the store's size, at most `most` a side.
  void request_store(int width, int height, int most = kMaxStoreSide);
  void put(int x, int y, uint8_t color) {
    if (static_cast<unsigned>(x) < static_cast<unsigned>(store_w_) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(store_h_)) {
      pixels_[static_cast<std::size_t>(y) * store_w_ + x] = color;
      dirty_ = true;
      ++plotted_;
    }
  }
  uint8_t get(int x, int y) const {
    if (static_cast<unsigned>(x) < static_cast<unsigned>(store_w_) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(store_h_))
      return pixels_[static_cast<std::size_t>(y) * store_w_ + x];
    return 0;
  }

  Rgb6 dac(int reg) const { return dac_[reg & 0xFF]; }
  void set_dac(int reg, uint8_t r, uint8_t g, uint8_t b) {
    dac_[reg & 0xFF] = {static_cast<uint8_t>(r & 0x3F), static_cast<uint8_t>(g & 0x3F),
                        static_cast<uint8_t>(b & 0x3F)};
    dirty_ = true;
  }
  const std::array<Rgb6, 256>& palette() const { return dac_; }

  // The visible mode's pixels, row by row (the last graphics picture while in text mode).
  std::vector<uint8_t> visible() const;
  const uint8_t* row(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * store_w_;
  }  // graphics only

  // Changed since the front end last presented it.
  bool take_dirty() {
    bool d = dirty_;
    dirty_ = false;
    return d;
  }
  uint64_t plotted() const { return plotted_; }  // pixel writes so far

 private:
  bool graphics_ = false;
  int mode_ = -1;
  int width_ = 0, height_ = 0;
  int store_w_ = 0, store_h_ = 0;
  int request_w_ = 0, request_h_ = 0;
  int kept_w_ = 0;  // row stride of the picture kept through text mode
  std::vector<uint8_t> pixels_;
  std::array<Rgb6, 256> dac_{};
  bool dirty_ = true;
  uint64_t plotted_ = 0;
};

inline Screen the_screen;
inline Screen& screen() {
  return the_screen;
}  // the one screen of the process

}  // namespace pc
