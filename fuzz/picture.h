// A screen rectangle and a palette made from fuzz input, for the writer-reader round trips.
#pragma once

#include <cstdint>
#include <vector>

#include "fuzz/harness.h"
#include "imagelib/vga.h"

namespace fuzz {

struct Picture {
  unsigned left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row by row
  ColorRegister palette[256];
};

// The pixels come from the input (repeated when it runs short), then the palette from what is
// left (a fixed ramp when nothing is).
Picture PictureFrom(Bytes& in, unsigned left, unsigned top, unsigned width, unsigned height);

// Draws the rectangle and loads the palette on the current screen.
void Show(const Picture& p);

// The screen shows the picture's indices inside its rectangle, 0 on the ring of pixels around
// it (within `screen_w` x `screen_h`), and the DAC holds its palette; fails otherwise.
void ExpectShown(const Picture& p, unsigned screen_w, unsigned screen_h);

}  // namespace fuzz
