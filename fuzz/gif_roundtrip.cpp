// A screen rectangle saved by WriteGIFFile and shown again by DisplayGIFFile comes back with
// the same colour indices at the same places and the same DAC; neither call ends the program.
#include "fuzz/harness.h"
#include "fuzz/picture.h"
#include "imagelib/gif.h"
#include "imagelib/vga.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  // A logical screen of up to 1024 x 768, a rectangle of up to 64 x 64 inside it.
  const unsigned screen_w = 1 + in.Word() % 1024, screen_h = 1 + in.Word() % 768;
  const unsigned width = std::min(in.Byte() % 65u, screen_w);
  const unsigned height = std::min(in.Byte() % 65u, screen_h);
  const unsigned left = in.Word() % (screen_w - width + 1);
  const unsigned top = in.Word() % (screen_h - height + 1);
  const fuzz::Picture picture = fuzz::PictureFrom(in, left, top, width, height);

  const std::string& path = fuzz::ScratchFile("-roundtrip.gif");
  const bool done = fuzz::RunCaught([&] {
    SelectVideoMode(screen_w, screen_h, 1);
    fuzz::Show(picture);
    WriteGIFFile(path.c_str(), static_cast<uint16_t>(screen_w), static_cast<uint16_t>(screen_h),
                 static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                 static_cast<uint16_t>(top), static_cast<uint16_t>(left));
    SelectVideoMode(320, 200, 1);
    DisplayGIFFile(path.c_str(), 0);
  });
  if (!done) fuzz::Fail("the save or the display ended the program");
  fuzz::ExpectShown(picture, screen_w, screen_h);
  return 0;
}
