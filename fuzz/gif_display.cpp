// The GIF decoder on any bytes: it decodes the image or returns an error, hands on no row
// outside the image, and never crashes, leaks, hangs or grows without bound.
#include "fuzz/harness.h"
#include "fuzz/picture.h"
#include "imagelib/gif_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imagecodec::MemorySource in(data, size);
  fuzz::GifCanvas canvas;
  const imagecodec::CodecError result = imagecodec::DecodeGif(in, canvas);
  if (result == imagecodec::CodecError::None && !canvas.begun())
    fuzz::Fail("a GIF decoded without its image");
  return 0;
}
