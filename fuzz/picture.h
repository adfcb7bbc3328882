// Pictures in memory for the image targets: made from fuzz input for the encoders, and
// collected from the decoders by sinks that check what they are handed.
#pragma once

#include <cstdint>
#include <vector>

#include "fuzz/harness.h"
#include "imagelib/codec.h"
#include "imagelib/gif_reader.h"
#include "imagelib/pcx_codec.h"

namespace fuzz {

struct Picture {
  unsigned width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row by row
  ColorRegister palette[256] = {};
};

// A width x height picture from the input: the pixels either repeat the input's bytes or, on
// the choice of a mode byte, come from a generator seeded by them, with 1 to 256 colours (so
// that small inputs make pictures that fill the LZW table); then the palette from what is left
// (a fixed ramp when nothing is).
Picture PictureFrom(Bytes& in, unsigned width, unsigned height);

// The picture as an encoder's source; fails when a row is asked for twice or out of order.
class PictureSource : public imagecodec::PixelSource {
 public:
  explicit PictureSource(const Picture& p) : p_(p) {}
  void ReadPalette(ColorRegister* dac) override;
  void ReadRow(unsigned row, BYTE* out, unsigned width) override;

 private:
  const Picture& p_;
  unsigned next_row_ = 0;
};

// What a decoder hands on, kept when the image has at most kMaxKept pixels (rows of others
// are only checked). Fails when a row lies outside the image or comes before the image began.
class Canvas {
 public:
  static constexpr uint64_t kMaxKept = uint64_t{1} << 22;
  void Begin(unsigned width, unsigned height, const ColorRegister* dac);
  void Put(unsigned row, const BYTE* pixels, unsigned count);
  void SetPalette(const ColorRegister* dac);
  bool begun() const { return begun_; }
  bool kept() const { return kept_; }
  const Picture& picture() const { return p_; }

 private:
  Picture p_;
  bool begun_ = false, kept_ = false;
};

class GifCanvas : public imagecodec::GifPixelSink, public Canvas {
 public:
  imagecodec::CodecError BeginImage(const imagecodec::LogicalScreenDescriptor& screen,
                                    const imagecodec::ImageDescriptor& image,
                                    const ColorRegister* dac) override;
  void PutRow(unsigned row, const BYTE* pixels, unsigned count) override {
    Put(row, pixels, count);
  }
  imagecodec::LogicalScreenDescriptor screen = {};
  imagecodec::ImageDescriptor image = {};
};

// A PCX image starts on the palette a new graphics mode has, as on the screen.
class PcxCanvas : public imagecodec::PcxPixelSink, public Canvas {
 public:
  imagecodec::CodecError BeginImage(unsigned width, unsigned height) override;
  void PutRow(unsigned row, const BYTE* pixels, unsigned count) override {
    Put(row, pixels, count);
  }
  void SetPalette(const ColorRegister* dac) override { Canvas::SetPalette(dac); }
};

// Fails with `what` unless both pictures hold the same size, indices and palette.
void ExpectSame(const Picture& a, const Picture& b, const char* what);

}  // namespace fuzz
