#include "imagelib/lzw.h"

#include <cstring>

namespace imagecodec::lzw {

void StringTable::Clear() {
  std::memset(code_value_, 0xFF, sizeof code_value_);  // kFree everywhere
}

bool CodePacker::Put(unsigned Code, unsigned Bits) {
  BYTE* const Data = block_ + 1;
  const unsigned BytePos = next_bit_pos_ >> 3;
  const unsigned BitPos = next_bit_pos_ & 7;
  const uint32_t Value = (Code & ((1u << Bits) - 1)) << BitPos;
  Data[BytePos] = static_cast<BYTE>((Data[BytePos] & ((1u << BitPos) - 1)) | (Value & 0xFF));
  Data[BytePos + 1] = static_cast<BYTE>(Value >> 8);
  Data[BytePos + 2] = static_cast<BYTE>(Value >> 16);
  next_bit_pos_ += Bits;
  if (next_bit_pos_ < kBlockBits) return true;
  block_[0] = 255;
  const bool Written = sink_.Write(block_, 1 + 255);
  std::memmove(Data, Data + 255, 3);
  next_bit_pos_ -= kBlockBits;
  return Written;
}

bool CodePacker::Flush() {
  const unsigned Length = (next_bit_pos_ + 7) / 8;
  next_bit_pos_ = 0;
  if (Length == 0) return true;
  block_[0] = static_cast<BYTE>(Length);
  return sink_.Write(block_, 1 + Length);
}

}  // namespace imagecodec::lzw
