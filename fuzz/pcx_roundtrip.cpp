// The top-left corner of the screen saved by WritePCXFile and shown again by DisplayPCXFile
// comes back with the same size, colour indices and DAC; neither call ends the program.
#include "fuzz/harness.h"
#include "fuzz/picture.h"
#include "imagelib/pcx.h"
#include "imagelib/vga.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  // Up to 130 columns (more than two runs of 63) and 64 rows; 0 is allowed.
  const unsigned width = in.Byte() % 131u, height = in.Byte() % 65u;
  const fuzz::Picture picture = fuzz::PictureFrom(in, 0, 0, width, height);

  const std::string& path = fuzz::ScratchFile("-roundtrip.pcx");
  const bool done = fuzz::RunCaught([&] {
    SelectVideoMode(width, height, 1);
    fuzz::Show(picture);
    WritePCXFile(path.c_str(), static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    SelectVideoMode(320, 200, 1);
    DisplayPCXFile(path.c_str(), 0);
  });
  if (!done) fuzz::Fail("the save or the display ended the program");
  if (PCXImageWidth() != width || PCXImageHeight() != height)
    fuzz::Fail("the image size differs after the round trip");
  fuzz::ExpectShown(picture, width, height);
  return 0;
}
