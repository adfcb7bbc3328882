/*
 * Gives the codecs their byte streams in memory, buffered reading and palette conversion.
 * ByteReader draws blocks from its source, and each Fill saves the end of the old block before
 * replacing it, so Tail can run through the stream and still return its last bytes. Tail uses up
 * the input, so it belongs after the reads.
 */
#include "imagelib/codec.h"

#include <algorithm>
#include <cstring>

namespace imagecodec {

std::size_t MemorySource::Read(BYTE* Out, std::size_t Size) {
  const std::size_t n = std::min(Size, size_ - pos_);
  if (n > 0) std::memcpy(Out, data_ + pos_, n);
  pos_ += n;
  return n;
}

bool MemorySink::Write(const BYTE* Data, std::size_t Size) {
  Bytes.insert(Bytes.end(), Data, Data + Size);
  return true;
}

bool ByteReader::Fill() {
  // The last kTailBytes of what the buffer held move to the tail.
  if (end_ >= kTailBytes) {
    std::memcpy(tail_, buffer_ + end_ - kTailBytes, kTailBytes);
    tail_size_ = kTailBytes;
  } else {
    // A short block keeps just enough of the older tail in front of it; the two ranges may
    // overlap, hence memmove.
    const std::size_t Keep = std::min(tail_size_, kTailBytes - end_);
    std::memmove(tail_, tail_ + tail_size_ - Keep, Keep);
    std::memcpy(tail_ + Keep, buffer_, end_);
    tail_size_ = Keep + end_;
  }
  pos_ = 0;
  end_ = source_.Read(buffer_, sizeof buffer_);
  total_ += end_;
  return end_ > 0;
}

bool ByteReader::Tail(BYTE* Out, std::size_t Size, std::size_t Least) {
  // The last Fill, which finds no more data, is the one that moves the final block into the tail.
  while (Fill()) {
  }
  if (total_ < Least || tail_size_ < Size) return false;
  std::memcpy(Out, tail_ + tail_size_ - Size, Size);
  return true;
}

std::size_t ByteReader::Read(BYTE* Out, std::size_t Size) {
  std::size_t Done = 0;
  while (Done < Size) {
    // The source is asked again only when the buffer is used up; at its end the count returned
    // falls short of Size.
    if (pos_ == end_ && !Fill()) break;
    const std::size_t n = std::min(Size - Done, end_ - pos_);
    std::memcpy(Out + Done, buffer_ + pos_, n);
    pos_ += n;
    Done += n;
  }
  return Done;
}

void PaletteToFile(const ColorRegister* Dac, BYTE* File) {
  for (int i = 0; i < 256; ++i, File += 3) {
    // Six bits become eight: 63 is stored as 252, and PaletteFromFile shifts it back to 63.
    File[0] = static_cast<BYTE>(Dac[i].Red << 2);
    File[1] = static_cast<BYTE>(Dac[i].Green << 2);
    File[2] = static_cast<BYTE>(Dac[i].Blue << 2);
  }
}

void PaletteFromFile(const BYTE* File, ColorRegister* Dac) {
  for (int i = 0; i < 256; ++i, File += 3)
    Dac[i] = {static_cast<BYTE>(File[0] >> 2), static_cast<BYTE>(File[1] >> 2),
              static_cast<BYTE>(File[2] >> 2)};
}

}  // namespace imagecodec
