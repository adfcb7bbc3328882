// The PCX codec: version 5 files of one plane of 8-bit colour indices, run-length encoded (or,
// when read, stored plainly), with the 256-colour palette block at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagelib/codec.h"

namespace imagecodec {

struct PcxHeader {
  BYTE Header;
  BYTE Version;
  BYTE Encode;
  BYTE BitPerPix;
  uint16_t X1, Y1, X2, Y2;
  uint16_t Hres, Vres;
  ColorRegister Palette[16];
  BYTE Vmode;
  BYTE NumOfPlanes;
  uint16_t BytesPerLine;
};

constexpr std::size_t kPcxHeaderBytes = 128;
constexpr BYTE kPcxMarker = 0x0A;
constexpr BYTE kPcxVersion = 5;
constexpr BYTE kPcxUncompressed = 0, kPcxRunLength = 1;
constexpr BYTE kPcxBitsPerPixel = 8;
constexpr BYTE kPcxPlanes = 1;
constexpr BYTE kPcxPaletteMarker = 0x0C;
constexpr std::size_t kPcxPaletteBlockBytes = 1 + kPaletteBytes;
constexpr BYTE kPcxCountBits = 0xC0;  // a byte with both top bits set counts a run
constexpr BYTE kPcxRunLengthBits = 0x3F;
constexpr unsigned kPcxMaxRun = 63;

class PcxPixelSink {
 public:
  virtual ~PcxPixelSink() = default;
  // The header as read, after its marker is checked and before anything else is.
  virtual void HeaderRead(const PcxHeader&) {}
  // Before the first row; an error ends the decoding with it.
  virtual CodecError BeginImage(unsigned Width, unsigned Height) = 0;
  // Row `Row` (0 = top): the first `Count` bytes of the decoded line, as far as they lie
  // within the image's width.
  virtual void PutRow(unsigned Row, const BYTE* Pixels, unsigned Count) = 0;
  // The palette block's colours (6-bit values); only when the block is there with its marker.
  virtual void SetPalette(const ColorRegister* Dac) = 0;
};

// Reads the header, the lines of an image of X2 + 1 by Y2 + 1 pixels and the palette block.
CodecError DecodePcx(ByteSource& Source, PcxPixelSink& Sink);

// Writes Width x Height pixels from the source, then its palette.
CodecError EncodePcx(uint16_t Width, uint16_t Height, PixelSource& Source, ByteSink& Sink);

// Encodes one line; returns the end of what was written to Out (room for 2 x Length bytes).
BYTE* EncodePcxLine(const BYTE* Line, std::size_t Length, BYTE* Out);

}  // namespace imagecodec
