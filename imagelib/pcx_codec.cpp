#include "imagelib/pcx_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "imagelib/byte_order.h"

namespace imagecodec {

namespace {

void HeaderToBytes(const PcxHeader& h, BYTE* Out) {
  std::memset(Out, 0, kPcxHeaderBytes);
  Out[0] = h.Header;
  Out[1] = h.Version;
  Out[2] = h.Encode;
  Out[3] = h.BitPerPix;
  PutWord(Out + 4, h.X1);
  PutWord(Out + 6, h.Y1);
  PutWord(Out + 8, h.X2);
  PutWord(Out + 10, h.Y2);
  PutWord(Out + 12, h.Hres);
  PutWord(Out + 14, h.Vres);
  std::memcpy(Out + 16, h.Palette, sizeof h.Palette);
  Out[64] = h.Vmode;
  Out[65] = h.NumOfPlanes;
  PutWord(Out + 66, h.BytesPerLine);
}

PcxHeader HeaderFromBytes(const BYTE* In) {
  PcxHeader h;
  h.Header = In[0];
  h.Version = In[1];
  h.Encode = In[2];
  h.BitPerPix = In[3];
  h.X1 = GetWord(In + 4);
  h.Y1 = GetWord(In + 6);
  h.X2 = GetWord(In + 8);
  h.Y2 = GetWord(In + 10);
  h.Hres = GetWord(In + 12);
  h.Vres = GetWord(In + 14);
  std::memcpy(h.Palette, In + 16, sizeof h.Palette);
  h.Vmode = In[64];
  h.NumOfPlanes = In[65];
  h.BytesPerLine = GetWord(In + 66);
  return h;
}

// Decodes one run-length encoded line of Line.size() bytes; a run that reaches past the end of
// the line is cut there. False at end of file.
bool ExpandScanLine(ByteReader& In, std::vector<BYTE>& Line) {
  const std::size_t L = Line.size();
  BYTE* const Out = Line.data();
  std::size_t p = 0;
  while (p < L) {
    const int b = In.Get();
    if (b < 0) return false;
    if ((b & kPcxCountBits) == kPcxCountBits) {
      const int Value = In.Get();
      if (Value < 0) return false;
      const std::size_t n = std::min<std::size_t>(b & kPcxRunLengthBits, L - p);
      std::memset(Out + p, Value, n);
      p += n;
    } else {
      Out[p++] = static_cast<BYTE>(b);
    }
  }
  return true;
}

}  // namespace

namespace {

// Where the run of Line[p] that starts at p ends: at End at the latest. (The byte order of
// the word compare is the little-endian one.)
static_assert(std::endian::native == std::endian::little);
std::size_t RunEnd(const BYTE* Line, std::size_t p, std::size_t End) {
  const BYTE v = Line[p];
  std::size_t q = p + 1;
  if (q == End || Line[q] != v) return q;  // most runs of a busy picture are single bytes
  const uint64_t Same = 0x0101010101010101ull * v;
  for (; q + 8 <= End; q += 8) {  // eight bytes at a time: the first that differs ends it
    uint64_t Eight;
    std::memcpy(&Eight, Line + q, sizeof Eight);
    if (const uint64_t Differ = Eight ^ Same; Differ != 0)
      return q + static_cast<std::size_t>(std::countr_zero(Differ)) / 8;
  }
  while (q < End && Line[q] == v) ++q;
  return q;
}

}  // namespace

BYTE* EncodePcxLine(const BYTE* Line, std::size_t L, BYTE* Out) {
  for (std::size_t p = 0; p < L;) {
    const BYTE v = Line[p];
    const std::size_t End = RunEnd(Line, p, std::min(L, p + kPcxMaxRun));
    const unsigned n = static_cast<unsigned>(End - p);
    // The count byte is written always and kept only when needed: no branch to mispredict on
    // a busy picture.
    *Out = static_cast<BYTE>(kPcxCountBits | n);
    Out += (n > 1) | (v >= kPcxCountBits);
    *Out++ = v;
    p = End;
  }
  return Out;
}

CodecError DecodePcx(ByteSource& Source, PcxPixelSink& Sink) {
  ByteReader In(Source);
  BYTE Bytes[kPcxHeaderBytes];
  if (!In.ReadAll(Bytes, sizeof Bytes)) return CodecError::PcxHeaderShort;
  const PcxHeader h = HeaderFromBytes(Bytes);
  if (h.Header != kPcxMarker) return CodecError::PcxNotPcx;
  Sink.HeaderRead(h);
  if (h.X1 != 0 || h.Y1 != 0) return CodecError::PcxNotAtOrigin;
  if (h.NumOfPlanes != kPcxPlanes || h.BitPerPix != kPcxBitsPerPixel)
    return CodecError::PcxLayoutUnsupported;

  // The size is X2 + 1 by Y2 + 1: other programs keep a resolution in Hres and Vres.
  const uint16_t Width = static_cast<uint16_t>(h.X2 + 1);
  const uint16_t Height = static_cast<uint16_t>(h.Y2 + 1);
  if (const CodecError Began = Sink.BeginImage(Width, Height); Began != CodecError::None)
    return Began;
  // Only the line's own bytes are drawn: columns past a line shorter than the image stay as
  // the new mode left them, so a header that promises a large image with short lines costs no
  // more than its data.
  std::vector<BYTE> Line(h.BytesPerLine);
  const unsigned DrawCols = std::min<unsigned>(h.BytesPerLine, Width);
  for (unsigned Row = 0; Row < Height; ++Row) {
    const bool Read = h.Encode == kPcxUncompressed ? In.ReadAll(Line.data(), Line.size())
                                                   : ExpandScanLine(In, Line);
    if (!Read) return CodecError::PcxScanLineShort;
    Sink.PutRow(Row, Line.data(), DrawCols);
  }

  // The palette block, used only when it is there with its marker: after the last line, or
  // else where the format puts it, the last bytes of the file (the lines may have held more
  // or fewer bytes than they were read with, as when a writer lets runs cross a line's end).
  BYTE Block[kPcxPaletteBlockBytes];
  const auto Found = [&Block] { return Block[0] == kPcxPaletteMarker; };
  if ((In.ReadAll(Block, sizeof Block) && Found()) ||
      (In.Tail(Block, sizeof Block, kPcxHeaderBytes + sizeof Block) && Found())) {
    ColorRegister Dac[256];
    PaletteFromFile(Block + 1, Dac);
    Sink.SetPalette(Dac);
  }
  return CodecError::None;
}

CodecError EncodePcx(uint16_t Width, uint16_t Height, PixelSource& Source, ByteSink& Sink) {
  PcxHeader h = {};
  h.Header = kPcxMarker;
  h.Version = kPcxVersion;
  h.Encode = kPcxRunLength;
  h.BitPerPix = kPcxBitsPerPixel;
  h.X2 = static_cast<uint16_t>(Width - 1);
  h.Y2 = static_cast<uint16_t>(Height - 1);
  h.Hres = Width;
  h.Vres = Height;
  h.NumOfPlanes = kPcxPlanes;
  h.BytesPerLine = Width;
  BYTE Bytes[kPcxHeaderBytes];
  HeaderToBytes(h, Bytes);
  if (!Sink.Write(Bytes, sizeof Bytes)) return CodecError::PcxHeaderNotWritten;

  std::vector<BYTE> Line(Width), Encoded(2 * std::size_t{Width});
  for (unsigned Row = 0; Row < Height; ++Row) {
    Source.ReadRow(Row, Line.data(), Width);
    const std::size_t Length = static_cast<std::size_t>(
        EncodePcxLine(Line.data(), Width, Encoded.data()) - Encoded.data());
    if (Length > 0 && !Sink.Write(Encoded.data(), Length)) return CodecError::PcxScanLineNotWritten;
  }

  BYTE Block[kPcxPaletteBlockBytes];
  Block[0] = kPcxPaletteMarker;
  ColorRegister Dac[256];
  Source.ReadPalette(Dac);
  PaletteToFile(Dac, Block + 1);
  if (!Sink.Write(Block, sizeof Block)) return CodecError::PcxPaletteNotWritten;
  return CodecError::None;
}

}  // namespace imagecodec
