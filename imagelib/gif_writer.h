// The GIF encoder: one image of 8-bit colour indices with a 256-entry colour table as a GIF87a
// file, pixels from a source, bytes to a sink.
#pragma once

#include <cstdint>

#include "imagelib/codec.h"
#include "imagelib/gif_format.h"

namespace imagecodec {

struct GifLayout {
  uint16_t ScreenWidth, ScreenHeight;
  uint16_t ImageLeft, ImageTop, ImageWidth, ImageHeight;
  BYTE BackGround = 0, Aspect = 0;
};

// Writes the whole file. The first failed write ends it with the error of the record.
CodecError EncodeGif(const GifLayout& Layout, PixelSource& Source, ByteSink& Sink);

}  // namespace imagecodec
