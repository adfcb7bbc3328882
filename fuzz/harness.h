// What every fuzz target shares: a quiet start, program ends caught in-process, and the file
// an input is written to for the readers, which open files by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fuzz {

// Standard output to /dev/null, end_program back into RunCaught, a small off-screen store.
void Init();

// Runs `body`. Returns true when it came back, false when it ended the program (through
// pc::end_program, whose end hooks have run by then); the status goes to `status`.
bool RunCaught(const std::function<void()>& body, int* status = nullptr);

// A file of this process under /dev/shm (or /tmp), named for `suffix` (".gif"); removed at
// exit.
const std::string& ScratchFile(const std::string& suffix);
void WriteFile(const std::string& path, const uint8_t* data, size_t size);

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
