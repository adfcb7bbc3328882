// The GIF decoder. Codes are read through a window of up to 255 bytes gathered from the data
// sub-blocks; decoding stops at the end code, at the end of the data or once every pixel of
// the image is there, and what is left of the data is skipped.
#include "imagelib/gif_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imagelib/byte_order.h"

namespace imagecodec {

namespace {

constexpr unsigned kTableSize = 5003;
constexpr unsigned kMaxBits = 12;
constexpr unsigned kBlockBits = kSubBlockBytes * 8;

// Reads sub-blocks up to and including the block terminator; false at end of file.
bool SkipSubBlocks(ByteReader& In, unsigned Remaining) {
  BYTE Scratch[256];
  for (;;) {
    while (Remaining > 0) {
      const unsigned Chunk = std::min<unsigned>(Remaining, sizeof Scratch);
      if (!In.ReadAll(Scratch, Chunk)) return false;
      Remaining -= Chunk;
    }
    const int Length = In.Get();
    if (Length < 0) return false;
    if (Length == kBlockTerminator) return true;
    Remaining = static_cast<unsigned>(Length);
  }
}

// The image descriptor, after any extension blocks (label and sub-blocks), which are skipped.
bool ReadImageDescriptor(ByteReader& In, ImageDescriptor& Id) {
  int First;
  while ((First = In.Get()) == kExtensionIntroducer)
    if (In.Get() < 0 || !SkipSubBlocks(In, 0)) return false;
  if (First < 0) return false;
  BYTE id[kIdBytes];
  id[0] = static_cast<BYTE>(First);
  if (!In.ReadAll(id + 1, kIdBytes - 1)) return false;
  Id = {id[0], GetWord(id + 1), GetWord(id + 3), GetWord(id + 5), GetWord(id + 7), id[9]};
  return true;
}

// One image's decompression: the tables, the window of code bytes and where the next pixel
// goes.
class Expander {
 public:
  Expander(ByteReader& In, GifPixelSink& Sink, const ImageDescriptor& Id)
      : in_(In), sink_(Sink), width_(Id.ImageWidth), height_(Id.ImageHeight), line_(width_) {}

  // Decodes the image data that follows the minimum code size.
  CodecError Run(unsigned CodeSize) {
    ClearCode = 1u << CodeSize;
    EndCode = ClearCode + 1;
    FirstCode = ClearCode + 2;
    FirstBits = CodeSize + 1;
    const CodecError Result = Expand();
    if (Pixel > 0) sink_.PutRow(ScanLine, Row, Pixel);
    if (Result == CodecError::None && !DataEnded) SkipSubBlocks(in_, BytesLeftInBlock);
    return Result;
  }

  // Every pixel of the image was decoded, from whole codes.
  bool Complete() const { return (width_ == 0 || ScanLine == height_) && !CodeCut; }

 private:
  void InitTable() {
    NumOfBits = FirstBits;
    NextCode = FirstCode;
    MaxCode = 1u << NumOfBits;
  }

  // Moves the unread bytes of the window to its start and fills it up to 255 bytes from the
  // data sub-blocks. After the block terminator the window is padded with zeros. False at end
  // of file.
  bool RefillWindow() {
    const unsigned BytePos = NextBitPos >> 3;
    unsigned Filled = kSubBlockBytes - BytePos;
    std::memmove(ExpandBuf, ExpandBuf + BytePos, Filled);
    NextBitPos &= 7;
    ValidBits = ValidBits > BytePos * 8 ? ValidBits - BytePos * 8 : 0;
    if (!DataEnded) {
      while (Filled < kSubBlockBytes) {
        if (BytesLeftInBlock == 0) {
          const int Length = in_.Get();
          if (Length < 0) return false;
          if (Length == kBlockTerminator) {
            DataEnded = true;
            FastPathLimit = 0;
            break;
          }
          BytesLeftInBlock = static_cast<unsigned>(Length);
        }
        const unsigned Chunk = std::min(BytesLeftInBlock, kSubBlockBytes - Filled);
        if (!in_.ReadAll(ExpandBuf + Filled, Chunk)) return false;
        Filled += Chunk;
        BytesLeftInBlock -= Chunk;
      }
      ValidBits = Filled * 8;
    }
    std::memset(ExpandBuf + Filled, 0, sizeof ExpandBuf - Filled);
    return true;
  }

  // The next code of the data stream; EndCode at the end of the data or of the file.
  unsigned InCode() {
    if (NextBitPos + NumOfBits >= FastPathLimit) [[unlikely]] {
      if (NextBitPos + NumOfBits >= kBlockBits && !RefillWindow()) return EndCode;
      if (NextBitPos >= ValidBits) return EndCode;
      if (NextBitPos + NumOfBits > ValidBits) CodeCut = true;  // read with zeros for the rest
    }
    const unsigned BytePos = NextBitPos >> 3;
    const uint32_t Window =
        ExpandBuf[BytePos] | (ExpandBuf[BytePos + 1] << 8) | (ExpandBuf[BytePos + 2] << 16);
    const unsigned Code = (Window >> (NextBitPos & 7)) & ((1u << NumOfBits) - 1);
    NextBitPos += NumOfBits;
    return Code;
  }

  // Lays the string of Code down backwards from Buffer; the address of its last byte written,
  // which holds the string's first character, or null when the string would not fit.
  BYTE* DecodeCodes(BYTE* Buffer, unsigned Code) {
    BYTE* const Last = decode_stack + kTableSize - 1;
    while (Code >= FirstCode) {
      if (Buffer >= Last) [[unlikely]]
        return nullptr;
      *Buffer++ = append_character[Code];
      Code = prefix_code[Code];
    }
    *Buffer = static_cast<BYTE>(Code);
    return Buffer;
  }

  // Puts the string laid down by DecodeCodes (the byte at Sp first, down to decode_stack[0])
  // into the rows; true once the image is complete.
  bool OutString(const BYTE* Sp) {
    const BYTE* p = Sp + 1;
    while (p != decode_stack) {
      const unsigned Count =
          std::min<unsigned>(static_cast<unsigned>(p - decode_stack), width_ - Pixel);
      BYTE* Out = Row + Pixel;
      for (unsigned i = 0; i < Count; ++i) *Out++ = *--p;
      Pixel += Count;
      if (Pixel == width_ && EndRow()) return true;
    }
    return false;
  }

  // Roots have one character, every string one more than its prefix.
  unsigned LengthOf(unsigned Code) const { return Code < FirstCode ? 1 : length_[Code]; }

  bool OutPixel(unsigned Color) {
    Row[Pixel++] = static_cast<BYTE>(Color);
    return Pixel == width_ && EndRow();
  }

  bool EndRow() {
    sink_.PutRow(ScanLine, Row, width_);
    Pixel = 0;
    return ++ScanLine == height_;
  }

  CodecError Expand() {
    std::memset(ExpandBuf, 0, sizeof ExpandBuf);
    NextBitPos = kBlockBits;
    ValidBits = kBlockBits;
    FastPathLimit = kBlockBits;
    InitTable();
    if (width_ == 0 || height_ == 0) return CodecError::None;  // no pixel to wait for

    bool AfterClear = true;  // a stream that does not open with a clear code starts as if it did
    unsigned OldCode = 0, Character = 0;
    for (;;) {
      const unsigned NewCode = InCode();
      if (NewCode == EndCode) return CodecError::None;
      if (NewCode == ClearCode) {
        InitTable();
        AfterClear = true;
        continue;
      }
      if (AfterClear) {
        if (NewCode >= FirstCode) return CodecError::GifUndefinedCode;  // no string yet
        AfterClear = false;
        OldCode = NewCode;
        Character = NewCode & 0xFF;
        if (OutPixel(NewCode)) return CodecError::None;
        continue;
      }
      // Only the string being defined may be named before it is in the table.
      if (NewCode > NextCode) return CodecError::GifUndefinedCode;
      // A string that fits in the row is written there directly, last character first; any
      // other goes through the stack.
      const unsigned Length = NewCode < NextCode ? LengthOf(NewCode) : LengthOf(OldCode) + 1;
      if (Length <= width_ - Pixel) {
        BYTE* Out = Row + Pixel + Length;
        unsigned Code = NewCode;
        if (NewCode >=
            NextCode) {  // the string being defined: the last one and its first character
          *--Out = static_cast<BYTE>(Character);
          Code = OldCode;
        }
        for (BYTE* const First = Row + Pixel; Out != First + 1; Code = prefix_code[Code])
          *--Out = append_character[Code];
        *--Out = static_cast<BYTE>(Code);
        Character = *Out;
        Pixel += Length;
        if (Pixel == width_ && EndRow()) return CodecError::None;
      } else {
        BYTE* Sp;
        if (NewCode >= NextCode) {
          decode_stack[0] = static_cast<BYTE>(Character);
          Sp = DecodeCodes(decode_stack + 1, OldCode);
        } else {
          Sp = DecodeCodes(decode_stack, NewCode);
        }
        if (Sp == nullptr) return CodecError::GifExpansionOverflow;
        Character = *Sp;
        if (OutString(Sp)) return CodecError::None;
      }
      if (NextCode <= MaxCode) {
        prefix_code[NextCode] = static_cast<uint16_t>(OldCode);
        append_character[NextCode] = static_cast<BYTE>(Character);
        length_[NextCode] = static_cast<uint16_t>(std::min(LengthOf(OldCode) + 1, 0xFFFFu));
        ++NextCode;
        if (NextCode == MaxCode && NumOfBits < kMaxBits) {
          ++NumOfBits;
          MaxCode = 1u << NumOfBits;
        }
      }
      OldCode = NewCode;
    }
  }

  ByteReader& in_;
  GifPixelSink& sink_;
  const unsigned width_, height_;
  std::vector<BYTE> line_;  // the row being filled
  BYTE* const Row = line_.data();
  unsigned Pixel = 0, ScanLine = 0;  // where the next pixel goes

  unsigned ClearCode = 0, EndCode = 0, FirstCode = 0, FirstBits = 0;
  unsigned NumOfBits = 0, NextCode = 0, MaxCode = 0;
  unsigned NextBitPos = 0;
  BYTE ExpandBuf[kSubBlockBytes + 2];
  unsigned BytesLeftInBlock = 0;
  bool DataEnded = false;      // the block terminator has been read
  bool CodeCut = false;        // a code was cut short by the end of the data
  unsigned ValidBits = 0;      // bits of ExpandBuf holding data (all of it until the data ended)
  unsigned FastPathLimit = 0;  // InCode reads directly while NextBitPos + NumOfBits is below this

  uint16_t prefix_code[kTableSize] = {};
  BYTE append_character[kTableSize] = {};
  BYTE decode_stack[kTableSize] = {};
  uint16_t length_[kTableSize] = {};  // characters of each string code
};

}  // namespace

CodecError DecodeGif(ByteSource& Source, GifPixelSink& Sink) {
  ByteReader In(Source);
  char Signature[kGifSignatureBytes + 1] = {};
  if (!In.ReadAll(reinterpret_cast<BYTE*>(Signature), kGifSignatureBytes))
    return CodecError::GifHeaderShort;
  if (std::memcmp(Signature, kGifSignature, kGifSignatureChecked) != 0)
    return CodecError::GifNotGif;

  BYTE lsd[kLsdBytes];
  if (!In.ReadAll(lsd, sizeof lsd)) return CodecError::GifScreenDescriptorShort;
  const LogicalScreenDescriptor Screen = {GetWord(lsd), GetWord(lsd + 2), lsd[4], lsd[5], lsd[6]};
  Sink.ScreenDescriptorRead(Signature, Screen);
  if ((Screen.PackedField & kHasColorTable) == 0) return CodecError::GifNoGlobalColorTable;
  if ((Screen.PackedField & kColorTableSizeBits) != kColorTableSize256)
    return CodecError::GifNot256Colors;
  BYTE Colors[kPaletteBytes];
  if (!In.ReadAll(Colors, sizeof Colors)) return CodecError::GifGlobalColorTableShort;

  ImageDescriptor Image;
  if (!ReadImageDescriptor(In, Image)) return CodecError::GifImageDescriptorShort;
  Sink.ImageDescriptorRead(Image);
  if (Image.ImageSeparator != kImageSeparator) return CodecError::GifNoImageSeparator;
  if ((Image.PackedField & kInterlaced) != 0) return CodecError::GifInterlaced;
  // A local colour table takes the place of the global one for the registers it covers.
  if ((Image.PackedField & kHasColorTable) != 0) {
    const std::size_t Bytes = 3 * (std::size_t{2} << (Image.PackedField & kColorTableSizeBits));
    if (!In.ReadAll(Colors, Bytes)) return CodecError::GifLocalColorTableShort;
  }
  ColorRegister Dac[256];
  PaletteFromFile(Colors, Dac);
  if (const CodecError Began = Sink.BeginImage(Screen, Image, Dac); Began != CodecError::None)
    return Began;

  // The data ends at once when the minimum code size is missing; the trailer check fails then.
  bool Complete = false;
  const int CodeSize = In.Get();
  if (CodeSize >= 0) {
    if (CodeSize < static_cast<int>(kMinCodeSize) || CodeSize > static_cast<int>(kMaxCodeSize))
      return CodecError::GifCodeSizeUnsupported;
    const std::unique_ptr<Expander> Expanding(new (std::nothrow) Expander(In, Sink, Image));
    if (!Expanding) return CodecError::GifNoMemory;
    const CodecError Result = Expanding->Run(static_cast<unsigned>(CodeSize));
    if (Result != CodecError::None) return Result;
    Complete = Expanding->Complete();
  }
  const int Next = In.Get();
  if (Next != kTrailer && Next != kExtensionIntroducer) return CodecError::GifNoTrailer;
  return Complete ? CodecError::None : CodecError::GifImageIncomplete;
}

}  // namespace imagecodec
