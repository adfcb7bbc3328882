// The converter's chain on any bytes: a PCX image that decodes (as shown on a new screen, its
// palette over the mode's), encoded as a GIF and decoded again, is the same picture.
#include "fuzz/harness.h"
#include "fuzz/picture.h"
#include "imagelib/gif_reader.h"
#include "imagelib/gif_writer.h"
#include "imagelib/pcx_codec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imagecodec::MemorySource pcx(data, size);
  fuzz::PcxCanvas shown;
  if (imagecodec::DecodePcx(pcx, shown) != imagecodec::CodecError::None || !shown.kept()) return 0;
  const fuzz::Picture& picture = shown.picture();

  const uint16_t width = static_cast<uint16_t>(picture.width);
  const uint16_t height = static_cast<uint16_t>(picture.height);
  const imagecodec::GifLayout layout = {width, height, 0, 0, width, height};
  imagecodec::MemorySink gif;
  fuzz::PictureSource source(picture);
  if (imagecodec::EncodeGif(layout, source, gif) != imagecodec::CodecError::None)
    fuzz::Fail("the GIF encoder failed on memory");
  imagecodec::MemorySource back(gif.Bytes.data(), gif.Bytes.size());
  fuzz::GifCanvas again;
  if (imagecodec::DecodeGif(back, again) != imagecodec::CodecError::None)
    fuzz::Fail("the GIF written from a PCX image was refused");
  fuzz::ExpectSame(again.picture(), picture, "the GIF shows another picture than the PCX");
  return 0;
}
