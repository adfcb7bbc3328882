/*
 * Empties the string table and writes the packer's sub-blocks, length byte first.
 */
#include "imagelib/lzw.h"

#include <cstring>

namespace imagecodec::lzw {

void StringTable::Clear() {
  std::memset(slots_, 0xFF, sizeof slots_);  // kFree everywhere
}

bool CodePacker::WriteBlock() {
  block_[0] = static_cast<BYTE>(length_);
  const bool Written = sink_.Write(block_, 1 + length_);
  length_ = 0;
  return Written;
}

bool CodePacker::Flush() {
  if (held_ > 0) {
    // Put leaves at most 254 bytes here, so this one still fits.
    block_[++length_] = static_cast<BYTE>(bits_);
    bits_ = 0;
    held_ = 0;
  }
  // A zero length byte would end the GIF image data early.
  return length_ == 0 || WriteBlock();
}

}  // namespace imagecodec::lzw
