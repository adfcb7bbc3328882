/*
 * Builds pictures for the encoders and collects what the decoders hand back, so that both ends of
 * a round trip can be compared. PictureFrom reads mode, pixels and palette in that order.
 * PictureSource then serves the rows to an encoder, and the two sinks pass decoded rows to Canvas,
 * which accepts them only after Begin.
 */
#include "fuzz/picture.h"

#include <algorithm>
#include <cstring>

#include "platform/screen.h"

namespace fuzz {

Picture PictureFrom(Bytes& in, unsigned width, unsigned height) {
  Picture p;
  p.width = width;
  p.height = height;
  const uint8_t mode = in.Byte();
  const size_t count = size_t{width} * height;
  p.pixels.resize(count);
  // When the input is shorter than the picture, the pixels use all of it and nothing remains for
  // the palette.
  const size_t given = std::min(count, in.Left());
  for (size_t i = 0; i < given; ++i) p.pixels[i] = in.Byte();
  if (mode & 1) {
    // A generator seeded by the bytes given, its values cut to 1..256 colours.
    const unsigned colors = 1 + (mode >> 1) % 256;
    uint32_t state = 0x9E3779B9u;
    // The given bytes are folded into the state before the next loop overwrites them.
    for (size_t i = 0; i < given; ++i) state = (state ^ p.pixels[i]) * 0x01000193u;
    for (size_t i = 0; i < count; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      p.pixels[i] = static_cast<uint8_t>((state >> 8) % colors);
    }
  } else {
    // With 3 bytes given, pixel 3 repeats pixel 0. With none, the test avoids a remainder by zero
    // and the pixels stay 0.
    for (size_t i = given; i < count && given > 0; ++i) p.pixels[i] = p.pixels[i % given];
  }
  // Decided once before the loop, because the reads below use up the input and would otherwise
  // switch to the ramp midway.
  const bool ramp = in.Left() == 0;
  for (unsigned i = 0; i < 256; ++i) {
    BYTE rgb[3];
    for (unsigned k = 0; k < 3; ++k)
      rgb[k] = static_cast<BYTE>((ramp ? 3 * i * 7 + k + i / 3 : in.Byte()) & 0x3F);
    p.palette[i] = {rgb[0], rgb[1], rgb[2]};
  }
  return p;
}

void PictureSource::ReadPalette(ColorRegister* dac) {
  std::copy(std::begin(p_.palette), std::end(p_.palette), dac);
}

void PictureSource::ReadRow(unsigned row, BYTE* out, unsigned width) {
  // The counter moves on with every call, so a repeated or skipped row no longer matches it.
  if (row != next_row_++ || row >= p_.height || width != p_.width)
    Fail("the encoder asked for a row out of order");
  if (width > 0) std::memcpy(out, p_.pixels.data() + size_t{row} * width, width);
}

void Canvas::Begin(unsigned width, unsigned height, const ColorRegister* dac) {
  if (begun_) Fail("a decoder began the image twice");
  begun_ = true;
  p_.width = width;
  p_.height = height;
  // Multiplied in 64 bits so that a huge size cannot wrap to a small one; 2048 x 2048 is just
  // kept.
  kept_ = uint64_t{width} * height <= kMaxKept;
  if (kept_) p_.pixels.assign(size_t{width} * height, 0);
  SetPalette(dac);
}

void Canvas::Put(unsigned row, const BYTE* pixels, unsigned count) {
  if (!begun_) Fail("a row came before the image began");
  if (row >= p_.height || count > p_.width) Fail("a row lies outside the image");
  // A row shorter than the width leaves its remaining pixels at the 0 set by Begin.
  if (kept_ && count > 0) std::memcpy(p_.pixels.data() + size_t{row} * p_.width, pixels, count);
}

void Canvas::SetPalette(const ColorRegister* dac) {
  std::copy(dac, dac + 256, p_.palette);
}

imagecodec::CodecError GifCanvas::BeginImage(const imagecodec::LogicalScreenDescriptor& s,
                                             const imagecodec::ImageDescriptor& i,
                                             const ColorRegister* dac) {
  screen = s;
  image = i;
  Begin(i.ImageWidth, i.ImageHeight, dac);
  return imagecodec::CodecError::None;
}

imagecodec::CodecError PcxCanvas::BeginImage(unsigned width, unsigned height) {
  ColorRegister dac[256];
  for (int i = 0; i < 256; ++i) {
    const pc::Rgb6 c = pc::default_palette()[i];
    dac[i] = {c.r, c.g, c.b};
  }
  Begin(width, height, dac);
  return imagecodec::CodecError::None;
}

void ExpectSame(const Picture& a, const Picture& b, const char* what) {
  // The sizes are compared too, since 2 x 3 and 3 x 2 pictures can hold equal pixel lists.
  if (a.width != b.width || a.height != b.height || a.pixels != b.pixels ||
      std::memcmp(a.palette, b.palette, sizeof a.palette) != 0)
    Fail(what);
}

}  // namespace fuzz
