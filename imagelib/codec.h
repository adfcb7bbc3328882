// What the GIF and PCX codecs share: their one error enumeration, byte sources and sinks, and
// the palette scaling between the DAC's 6-bit values and a file's 8-bit bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagelib/misc.h"

namespace imagecodec {

// Every way a codec call (or its file) can fail. The entry points turn each value into its
// message and exit status (imagelib/image_files.cpp).
enum class CodecError {
  None,
  GifNoMemory,
  // GIF reader
  GifNotFound,
  GifHeaderShort,
  GifNotGif,
  GifScreenDescriptorShort,
  GifNoGlobalColorTable,
  GifNot256Colors,
  GifGlobalColorTableShort,
  GifImageDescriptorShort,
  GifNoImageSeparator,
  GifInterlaced,
  GifLocalColorTableShort,
  GifCodeSizeUnsupported,
  GifExpansionOverflow,
  GifUndefinedCode,
  GifImageIncomplete,
  GifNoTrailer,
  // GIF writer
  GifCannotCreate,
  GifHeaderNotWritten,
  GifScreenDescriptorNotWritten,
  GifColorTableNotWritten,
  GifImageDescriptorNotWritten,
  GifImageDataNotWritten,
  GifTrailerNotWritten,
  // PCX reader
  PcxNotFound,
  PcxHeaderShort,
  PcxNotPcx,
  PcxNotAtOrigin,
  PcxLayoutUnsupported,
  PcxScanLineShort,
  // PCX writer
  PcxCannotCreate,
  PcxHeaderNotWritten,
  PcxScanLineNotWritten,
  PcxPaletteNotWritten,
  // A decoder's sink: no screen to show the picture on
  NoScreen,
};

// Bytes in: Read gives up to Size bytes, fewer only at the end (or on a failure).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(BYTE* Out, std::size_t Size) = 0;
};

// Bytes out: false when the bytes could not all be written.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const BYTE* Data, std::size_t Size) = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const BYTE* Data, std::size_t Size) : data_(Data), size_(Size) {}
  std::size_t Read(BYTE* Out, std::size_t Size) override;

 private:
  const BYTE* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

class MemorySink : public ByteSink {
 public:
  bool Write(const BYTE* Data, std::size_t Size) override;
  std::vector<BYTE> Bytes;
};

// A source read through a buffer, a byte or a block at a time.
class ByteReader {
 public:
  explicit ByteReader(ByteSource& Source) : source_(Source) {}
  int Get() {  // the next byte, or -1 at the end
    if (pos_ == end_ && !Fill()) return -1;
    return buffer_[pos_++];
  }
  std::size_t Read(BYTE* Out, std::size_t Size);
  bool ReadAll(BYTE* Out, std::size_t Size) { return Read(Out, Size) == Size; }
  // Reads to the end of the source and gives its last Size bytes (at most kTailBytes), read
  // before or not; false when the source holds fewer than `Least` bytes (Least >= Size).
  bool Tail(BYTE* Out, std::size_t Size, std::size_t Least);
  static constexpr std::size_t kTailBytes = 1024;

 private:
  bool Fill();
  ByteSource& source_;
  BYTE buffer_[1 << 16];
  std::size_t pos_ = 0, end_ = 0;
  BYTE tail_[kTailBytes];  // the last bytes before those in the buffer
  std::size_t tail_size_ = 0;
  std::size_t total_ = 0;  // bytes read from the source
};

// Where an encoder takes the picture from.
class PixelSource {
 public:
  virtual ~PixelSource() = default;
  virtual void ReadPalette(ColorRegister* Dac) = 0;  // 256 registers of 6-bit values
  // Row `Row` of the image (0 = top), `Width` indices. Rows are asked for once each, in order.
  virtual void ReadRow(unsigned Row, BYTE* Out, unsigned Width) = 0;
};

// A palette of 256 registers as a file stores it: each 6-bit value times 4, 768 bytes.
constexpr std::size_t kPaletteBytes = 256 * 3;
void PaletteToFile(const ColorRegister* Dac, BYTE* File);
void PaletteFromFile(const BYTE* File, ColorRegister* Dac);

}  // namespace imagecodec
