// Types shared by the image library.
#pragma once

#include <cstdint>

using BYTE = uint8_t;

// A colour register of the DAC: 6-bit red, green and blue.
struct ColorRegister {
  BYTE Red;
  BYTE Green;
  BYTE Blue;
};
static_assert(sizeof(ColorRegister) == 3);
