// The GIF encoder: signature, screen descriptor, colour table and image descriptor, then the
// image LZW compressed (codes of 9 to 12 bits, a clear code whenever the table is full).
#include "imagelib/gif_writer.h"

#include <memory>
#include <new>
#include <vector>

#include "imagelib/byte_order.h"
#include "imagelib/lzw.h"

namespace imagecodec {

namespace {

constexpr unsigned kClearCode = 256;
constexpr unsigned kEndCode = 257;
constexpr unsigned kFirstCode = 258;
constexpr unsigned kFirstBits = kWrittenCodeSize + 1;

// One compression: the string table and the code width state.
class Compressor {
 public:
  explicit Compressor(ByteSink& Sink) : packer_(Sink) { Reset(); }

  bool Run(PixelSource& Source, unsigned Width, unsigned Height) {
    if (!Put(kClearCode)) return false;
    if (Width > 0 && Height > 0) {  // an empty rectangle has only the clear and end codes
      std::vector<BYTE> Line(Width);
      Source.ReadRow(0, Line.data(), Width);
      unsigned Code = Line[0];
      for (unsigned Row = 0; Row < Height; ++Row) {
        if (Row > 0) Source.ReadRow(Row, Line.data(), Width);
        for (unsigned Col = Row == 0 ? 1 : 0; Col < Width; ++Col) {
          const unsigned Character = Line[Col];
          const unsigned Slot = table_.FindMatch(Code, Character);
          if (table_.Holds(Slot)) {
            Code = table_.CodeAt(Slot);
            continue;
          }
          if (!Put(Code)) return false;
          if (NextCode == MaxCode && NumOfBits == lzw::kMaxBits) {
            // The string that would get code 4096 starts a new table: the clear code follows
            // at 12 bits.
            if (!Put(kClearCode)) return false;
            Reset();
          } else {
            table_.Add(Slot, NextCode++, Code, Character);
            if (NextCode - 1 == MaxCode) {  // the width grows after the code 2^NumOfBits is made
              ++NumOfBits;
              MaxCode = 1u << NumOfBits;
            }
          }
          Code = Character;
        }
      }
      if (!Put(Code)) return false;
    }
    return Put(kEndCode) && packer_.Flush();
  }

 private:
  void Reset() {
    table_.Clear();
    NumOfBits = kFirstBits;
    NextCode = kFirstCode;
    MaxCode = 1u << NumOfBits;
  }
  bool Put(unsigned Code) { return packer_.Put(Code, NumOfBits); }

  lzw::StringTable table_;
  lzw::CodePacker packer_;
  unsigned NumOfBits = 0, NextCode = 0, MaxCode = 0;
};

}  // namespace

CodecError EncodeGif(const GifLayout& Layout, PixelSource& Source, ByteSink& Sink) {
  const std::unique_ptr<Compressor> Packing(new (std::nothrow) Compressor(Sink));
  if (!Packing) return CodecError::GifNoMemory;
  const auto Write = [&Sink](const void* Data, std::size_t Size) {
    return Sink.Write(static_cast<const BYTE*>(Data), Size);
  };
  if (!Write(kGifSignature, kGifSignatureBytes)) return CodecError::GifHeaderNotWritten;

  BYTE lsd[kLsdBytes];
  PutWord(lsd, Layout.ScreenWidth);
  PutWord(lsd + 2, Layout.ScreenHeight);
  lsd[4] = kLsdPackedWritten;
  lsd[5] = Layout.BackGround;
  lsd[6] = Layout.Aspect;
  if (!Write(lsd, sizeof lsd)) return CodecError::GifScreenDescriptorNotWritten;

  ColorRegister Dac[256];
  Source.ReadPalette(Dac);
  BYTE Colors[kPaletteBytes];
  PaletteToFile(Dac, Colors);
  if (!Write(Colors, sizeof Colors)) return CodecError::GifColorTableNotWritten;

  BYTE id[kIdBytes];
  id[0] = kImageSeparator;
  PutWord(id + 1, Layout.ImageLeft);
  PutWord(id + 3, Layout.ImageTop);
  PutWord(id + 5, Layout.ImageWidth);
  PutWord(id + 7, Layout.ImageHeight);
  id[9] = 0;  // no local colour table, not interlaced
  if (!Write(id, sizeof id)) return CodecError::GifImageDescriptorNotWritten;

  const BYTE CodeSize = kWrittenCodeSize;
  if (!Write(&CodeSize, 1)) return CodecError::GifImageDataNotWritten;
  if (!Packing->Run(Source, Layout.ImageWidth, Layout.ImageHeight))
    return CodecError::GifImageDataNotWritten;

  const BYTE Trailer[2] = {kBlockTerminator, kTrailer};
  if (!Write(Trailer, sizeof Trailer)) return CodecError::GifTrailerNotWritten;
  return CodecError::None;
}

}  // namespace imagecodec
