#include "fuzz/harness.h"

#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/console.h"
#include "platform/screen.h"

namespace fuzz {

namespace {

std::jmp_buf* catcher = nullptr;
int end_status = 0;

[[noreturn]] void CatchEnd(int status) {
  if (catcher == nullptr) std::_Exit(status);
  end_status = status;
  std::longjmp(*catcher, 1);
}

// Never destroyed: the exit handler that removes the files runs after static destructors.
std::map<std::string, std::string>& Scratch() {
  static auto* files = new std::map<std::string, std::string>;
  return *files;
}

void RemoveScratch() {
  for (const auto& [suffix, path] : Scratch()) unlink(path.c_str());
}

}  // namespace

void Init() {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) Fail("cannot silence stdout");
  pc::set_exit_function(CatchEnd);
  pc::screen().limit_store(1024);
  std::atexit(RemoveScratch);
}

bool RunCaught(const std::function<void()>& body, int* status) {
  std::jmp_buf here;
  std::jmp_buf* const outer = catcher;
  catcher = &here;
  bool returned = true;
  if (setjmp(here) == 0) {
    body();
  } else {
    returned = false;
    if (status != nullptr) *status = end_status;
  }
  catcher = outer;
  return returned;
}

const std::string& ScratchFile(const std::string& suffix) {
  auto [it, added] = Scratch().try_emplace(suffix);
  if (added) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    it->second = std::string(dir) + "/fuzz-" + std::to_string(getpid()) + suffix;
  }
  return it->second;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) Fail("cannot create the input file");
  const bool ok = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !ok) Fail("cannot write the input file");
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz target: %s\n", what);
  std::abort();
}

}  // namespace fuzz
