/*
 * Holds the explorer's helpers that need no variant: matching a picture to a screen mode, sounding
 * a note and printing the parameter table.
 */
#include "explorer/engine.h"

#include <algorithm>

#include "platform/screen.h"

namespace explorer {

int mode_for_picture(int16_t maxx, int16_t maxy) {
  // A negative size fits the smallest mode, as under a signed comparison.
  return pc::mode_for_size(static_cast<uint16_t>(std::max<int16_t>(maxx, 0)),
                           static_cast<uint16_t>(std::max<int16_t>(maxy, 0)));
}

// Gives the whole mode's size, which can exceed the picture's own.
ScreenSize screen_for_picture(int16_t maxx, int16_t maxy) {
  const pc::ModeSize size = pc::mode_size(mode_for_picture(maxx, maxy));
  return {static_cast<uint16_t>(size.width), static_cast<uint16_t>(size.height)};
}

// Blocks until the note ends, so successive calls play in turn: finish()'s three take 100 + 100 +
// 200 = 400 ms.
void tone(unsigned freq_hz, unsigned duration_ms) {
  pc::sound(freq_hz);
  pc::delay(duration_ms);
  pc::nosound();
}

// Rows open with a newline and the last stays unterminated, so the caller ends it. The defaults
// repeat those in parse_settings; change both together.
void print_usage_table() {
  std::printf("\nparameter  default   minimum   maximum");
  std::printf("\nMAX_ITER   16384        1        2^31");
  std::printf("\nX_CENTER  -0.75      -2.0       +2.0");
  std::printf("\nY_CENTER   0.0       -2.0       +2.0");
  std::printf("\nX_DELTA    1.5        1e-70     +2.0");
  std::printf("\nY_DELTA    1.125      1e-70     +2.0");
  std::printf("\nMAX_X      320          1       1024");
  std::printf("\nMAX_Y      200          1        768");
  std::printf("\nBRIGHT     0.75        0.0       1.0");
  std::printf("\nESC will quit the program");
}

}  // namespace explorer
