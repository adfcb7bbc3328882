// What every fuzz target shares: a quiet start, reading an input front to back, and stopping
// on a failed property. The image targets call the codecs in memory: fresh state for every
// input, nothing that ends the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Standard output to /dev/null.
void Init();

// Reads an input front to back; past its end every read gives 0.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  size_t Left() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The input's bytes, then (once they are used up) a generator seeded by them: for targets that
// make numbers, so that a short input still gives many.
class Source {
 public:
  Source(const uint8_t* data, size_t size) : in_(data, size) {}
  uint8_t Byte() {
    if (in_.Left() > 0) {
      const uint8_t b = in_.Byte();
      state_ = state_ * 0x100000001b3ull ^ b;
      return b;
    }
    state_ += 0x9e3779b97f4a7c15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<uint8_t>(z ^ (z >> 31));
  }
  uint64_t Word64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | Byte();
    return v;
  }
  // A limb of a pattern that makes carries, ties and cancellations likely.
  uint64_t PatternWord() {
    switch (Byte() % 6) {
      case 0:
        return 0;
      case 1:
        return ~uint64_t{0};
      case 2:
        return uint64_t{1} << (Byte() % 64);
      case 3:
        return ~uint64_t{0} << (Byte() % 64);
      default:
        return Word64();
    }
  }

 private:
  Bytes in_;
  uint64_t state_ = 0xcbf29ce484222325ull;
};

// Stops the process with a message on standard error: a property of the target failed.
[[noreturn]] void Fail(const char* what);

}  // namespace fuzz
