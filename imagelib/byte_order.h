// The byte order of GIF and PCX files: 16-bit fields, least significant byte first.
#pragma once

#include <cstdint>

#include "imagelib/misc.h"

namespace imagecodec {

inline uint16_t GetWord(const BYTE* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void PutWord(BYTE* p, uint16_t v) {
  p[0] = static_cast<BYTE>(v & 0xFF);
  p[1] = static_cast<BYTE>(v >> 8);
}

}  // namespace imagecodec
