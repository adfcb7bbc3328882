// The PCX decoder on any bytes: it decodes the image or returns an error, hands on no row
// outside the image, and never crashes, leaks, hangs or grows without bound. Each decoded line
// lives in a buffer of exactly its length, so a run past its end is an overflow the sanitizer
// sees.
#include "fuzz/harness.h"
#include "fuzz/picture.h"
#include "imagelib/pcx_codec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imagecodec::MemorySource in(data, size);
  fuzz::PcxCanvas canvas;
  const imagecodec::CodecError result = imagecodec::DecodePcx(in, canvas);
  if (result == imagecodec::CodecError::None && !canvas.begun())
    fuzz::Fail("a PCX decoded without its image");
  return 0;
}
