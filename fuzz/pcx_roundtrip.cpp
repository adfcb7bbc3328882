// A picture encoded by the PCX encoder and decoded again comes back with the same size,
// colour indices and palette (up to 300 x 64: runs of 63 and their ends at the line's end).
#include "fuzz/harness.h"
#include "fuzz/picture.h"
#include "imagelib/pcx_codec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const unsigned width = in.Word() % 301u, height = in.Byte() % 65u;
  const fuzz::Picture picture = fuzz::PictureFrom(in, width, height);

  imagecodec::MemorySink file;
  fuzz::PictureSource source(picture);
  if (imagecodec::EncodePcx(static_cast<uint16_t>(width), static_cast<uint16_t>(height), source,
                            file) != imagecodec::CodecError::None)
    fuzz::Fail("the encoder failed on memory");
  imagecodec::MemorySource back(file.Bytes.data(), file.Bytes.size());
  fuzz::PcxCanvas canvas;
  if (imagecodec::DecodePcx(back, canvas) != imagecodec::CodecError::None)
    fuzz::Fail("the decoder refused what the encoder wrote");
  fuzz::Picture shown = canvas.picture();
  // An empty picture is stored as X2 = Y2 = 65535, read back as 0 x 0 again.
  fuzz::ExpectSame(shown, picture, "the picture differs after the round trip");
  return 0;
}
