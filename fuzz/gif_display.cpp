// The GIF reader on any file: it shows the image or ends the program with its message, and
// never crashes, leaks, hangs or grows without bound.
#include "fuzz/harness.h"
#include "imagelib/gif.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzz::ScratchFile(".gif");
  fuzz::WriteFile(path, data, size);
  fuzz::RunCaught([&] { DisplayGIFFile(path.c_str(), 0); });
  return 0;
}
