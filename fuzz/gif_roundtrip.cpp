// A picture encoded by the GIF encoder and decoded again comes back with the same size,
// descriptors, colour indices and palette. Pictures of up to 512 x 64 made from a generator
// fill the LZW table, so its clear code and reset are exercised.
#include "fuzz/harness.h"
#include "fuzz/picture.h"
#include "imagelib/gif_reader.h"
#include "imagelib/gif_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  imagecodec::GifLayout layout = {};
  layout.ScreenWidth = in.Word();
  layout.ScreenHeight = in.Word();
  layout.ImageLeft = in.Word();
  layout.ImageTop = in.Word();
  layout.ImageWidth = static_cast<uint16_t>(in.Word() % 513);
  layout.ImageHeight = static_cast<uint16_t>(in.Byte() % 65);
  const fuzz::Picture picture = fuzz::PictureFrom(in, layout.ImageWidth, layout.ImageHeight);

  imagecodec::MemorySink file;
  fuzz::PictureSource source(picture);
  if (imagecodec::EncodeGif(layout, source, file) != imagecodec::CodecError::None)
    fuzz::Fail("the encoder failed on memory");
  imagecodec::MemorySource back(file.Bytes.data(), file.Bytes.size());
  fuzz::GifCanvas canvas;
  if (imagecodec::DecodeGif(back, canvas) != imagecodec::CodecError::None)
    fuzz::Fail("the decoder refused what the encoder wrote");
  if (canvas.screen.LogicalScreenWidth != layout.ScreenWidth ||
      canvas.screen.LogicalScreenHeight != layout.ScreenHeight ||
      canvas.image.ImageLeftPosition != layout.ImageLeft ||
      canvas.image.ImageTopPosition != layout.ImageTop)
    fuzz::Fail("the descriptors differ after the round trip");
  fuzz::ExpectSame(canvas.picture(), picture, "the picture differs after the round trip");
  return 0;
}
