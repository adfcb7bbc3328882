// The GIF decoder: bytes from a source; the descriptors, the colour table and the image's rows
// of colour indices to a sink.
#pragma once

#include "imagelib/codec.h"
#include "imagelib/gif_format.h"

namespace imagecodec {

// What the decoder hands on, in this order.
class GifPixelSink {
 public:
  virtual ~GifPixelSink() = default;
  // The signature and screen descriptor, as read and before they are checked.
  virtual void ScreenDescriptorRead(const char* /*Signature*/, const LogicalScreenDescriptor&) {}
  // The image descriptor, as read and before it is checked.
  virtual void ImageDescriptorRead(const ImageDescriptor&) {}
  // The colours of the image (6-bit values: the global table, with a local one over it) before
  // its first pixel. An error ends the decoding with it.
  virtual CodecError BeginImage(const LogicalScreenDescriptor& Screen, const ImageDescriptor& Image,
                                const ColorRegister* Dac) = 0;
  // Row `Row` of the image (0 = top): `Count` indices from its first column; fewer than the
  // image's width only for the last row of data that ends early.
  virtual void PutRow(unsigned Row, const BYTE* Pixels, unsigned Count) = 0;
};

// Reads one image: the header, any extensions before the image, the image, then the byte
// after its data, which must be the trailer or an extension. Data that holds a code naming no
// string yet ends the decoding there; data that ends before the image is complete fails after
// the trailer check.
CodecError DecodeGif(ByteSource& Source, GifPixelSink& Sink);

}  // namespace imagecodec
