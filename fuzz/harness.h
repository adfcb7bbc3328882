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

// Stops the process with a message on standard error: a property of the target failed.
[[noreturn]] void Fail(const char* what);

}  // namespace fuzz
