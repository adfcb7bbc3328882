// PCX files: the writer saves the top-left corner of the screen with the whole DAC as a
// version 5 file of one run-length encoded 8-bit plane and a 256-colour palette block; the
// reader shows such a file on the screen.
#include "imagelib/pcx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/gif_pcx_common.h"
#include "imagelib/vga.h"
#include "platform/console.h"

using imagefile::GetWord;
using imagefile::PutWord;

namespace {

// ---------------------------------------------------------------------------------------------
// Records of the file

struct PCXFileHeader {
  BYTE Header;
  BYTE Version;
  BYTE Encode;
  BYTE BitPerPix;
  uint16_t X1, Y1, X2, Y2;
  uint16_t Hres, Vres;
};

struct PCXInfo {
  BYTE Vmode;
  BYTE NumOfPlanes;
  uint16_t BytesPerLine;
  BYTE unused[60];
};

struct PCX_File {
  PCXFileHeader PCXHeader;
  ColorRegister Palette[16];
  PCXInfo Info;
};

struct ExtendedPalette {
  BYTE ExtendedPalette;
  ColorRegister Palette[256];
};
static_assert(sizeof(ExtendedPalette) == 769);

constexpr std::size_t kHeaderBytes = 128;
constexpr BYTE kPCXMarker = 0x0A;
constexpr BYTE kPaletteMarker = 0x0C;
constexpr BYTE kCountBits = 0xC0;
constexpr unsigned kMaxRun = 63;

// ---------------------------------------------------------------------------------------------
// Module state

FILE* PCXFile = nullptr;
PCX_File PCXData;
std::vector<BYTE> ScanLine;     // one decoded line, sized for the file in hand
std::vector<BYTE> EncodedLine;  // one line as written, up to twice its length
ExtendedPalette Color256Palette;
uint16_t ImageWidth, ImageHeight;

// Decoded length of a line: NumOfPlanes x BytesPerLine.
std::size_t LineLength() {
  return std::size_t{PCXData.Info.NumOfPlanes} * PCXData.Info.BytesPerLine;
}

void HeaderToBytes(const PCX_File& Data, BYTE* Out) {
  const PCXFileHeader& h = Data.PCXHeader;
  std::memset(Out, 0, kHeaderBytes);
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
  std::memcpy(Out + 16, Data.Palette, sizeof Data.Palette);
  Out[64] = Data.Info.Vmode;
  Out[65] = Data.Info.NumOfPlanes;
  PutWord(Out + 66, Data.Info.BytesPerLine);
  std::memcpy(Out + 68, Data.Info.unused, sizeof Data.Info.unused);
}

void HeaderFromBytes(const BYTE* In, PCX_File& Data) {
  PCXFileHeader& h = Data.PCXHeader;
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
  std::memcpy(Data.Palette, In + 16, sizeof Data.Palette);
  Data.Info.Vmode = In[64];
  Data.Info.NumOfPlanes = In[65];
  Data.Info.BytesPerLine = GetWord(In + 66);
  std::memcpy(Data.Info.unused, In + 68, sizeof Data.Info.unused);
}

// Opens the file of a save (for_writing) or a display. The file is closed when the program
// ends in the middle of either (a failing reader leaves it open for the end), so that a harness
// living on after the end (a fuzzer) keeps nothing of it.
FILE* OpenPCXFile(const std::string& Name, bool for_writing) {
  static bool Hooked = false;
  if (!Hooked) {
    pc::at_end([] {
      if (PCXFile != nullptr) std::fclose(PCXFile);
      PCXFile = nullptr;
    });
    Hooked = true;
  }
  return for_writing ? std::fopen(Name.c_str(), "w+b") : imagefile::OpenForReading(Name);
}

// ---------------------------------------------------------------------------------------------
// Writer

CompletionCode WritePCXHdr(const char* FileName, uint16_t BitsPerPixel, uint16_t MaxX,
                           uint16_t MaxY, uint16_t Planes, uint16_t BytesPerLine) {
  const std::string Name = imagefile::ImageFileName(FileName, ".pcx");
  PCXFile = OpenPCXFile(Name, true);
  if (PCXFile == nullptr) return -2;
  PCXData = {};
  PCXData.PCXHeader = {kPCXMarker,
                       5,
                       1,
                       static_cast<BYTE>(BitsPerPixel),
                       0,
                       0,
                       static_cast<uint16_t>(MaxX - 1),
                       static_cast<uint16_t>(MaxY - 1),
                       MaxX,
                       MaxY};
  PCXData.Info.Vmode = 0;
  PCXData.Info.NumOfPlanes = static_cast<BYTE>(Planes);
  PCXData.Info.BytesPerLine = BytesPerLine;
  BYTE Bytes[kHeaderBytes];
  HeaderToBytes(PCXData, Bytes);
  if (std::fwrite(Bytes, 1, sizeof Bytes, PCXFile) != sizeof Bytes) return -7;
  return 0;
}

// Run-length encodes ScanLine: runs of up to 63 equal bytes within the line as a count byte
// and the value; a single value below 0xC0 as itself. 1 on success, 0 when a write failed.
int16_t CompressScanLine(FILE* OutFile) {
  const std::size_t L = LineLength();
  EncodedLine.resize(2 * L);
  BYTE* Out = EncodedLine.data();
  const BYTE* Line = ScanLine.data();
  std::size_t p = 0;
  while (p < L) {
    const BYTE v = Line[p++];
    unsigned n = 1;
    while (p < L && Line[p] == v && n < kMaxRun) {
      ++n;
      ++p;
    }
    if (n > 1 || v >= kCountBits) *Out++ = static_cast<BYTE>(kCountBits | n);
    *Out++ = v;
  }
  const std::size_t Length = static_cast<std::size_t>(Out - EncodedLine.data());
  if (Length == 0) return 1;
  return std::fwrite(EncodedLine.data(), 1, Length, OutFile) == Length ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Reader

CompletionCode ReadPCXFileHdr(const char* FileName, int16_t Verbose) {
  const std::string Name = imagefile::ImageFileName(FileName, ".pcx");
  PCXFile = OpenPCXFile(Name, false);
  if (PCXFile == nullptr) {
    std::printf("PCX file: %s not found\n", Name.c_str());
    return -2;
  }
  BYTE Bytes[kHeaderBytes];
  if (std::fread(Bytes, 1, sizeof Bytes, PCXFile) != sizeof Bytes) {
    std::printf("Error reading PCX file header\n");
    return -4;
  }
  HeaderFromBytes(Bytes, PCXData);
  const PCXFileHeader& h = PCXData.PCXHeader;
  if (h.Header != kPCXMarker) {
    std::printf("Error not a PCX file\n");
    return -5;
  }
  if (Verbose != 0) {
    pc::clrscr();
    std::printf("PCX Image Information for file: %s\n\n", Name.c_str());
    std::printf("\tVersion: %d\n", h.Version);
    std::printf("\tCompression: %s\n", h.Encode != 0 ? "RLL" : "None");
    std::printf("\tBits Per Pixel: %d\n", h.BitPerPix);
    std::printf("\tX1: %d\n", h.X1);
    std::printf("\tY1: %d\n", h.Y1);
    std::printf("\tX2: %d\n", h.X2);
    std::printf("\tY2: %d\n", h.Y2);
    std::printf("\tHoriz Resolution: %d\n", h.Hres);
    std::printf("\tVert  Resolution: %d\n", h.Vres);
    std::printf("\tVMode: %d\n", PCXData.Info.Vmode);
    std::printf("\tNumber of Planes: %d\n", PCXData.Info.NumOfPlanes);
    std::printf("\tBytes Per Scan Line One Plane: %d\n", PCXData.Info.BytesPerLine);
    std::printf("\nHit <Enter> to proceed - ^C to abort\n");
    pc::read_stdin_char();
  }
  return 0;
}

// Decodes one line of NumOfPlanes x BytesPerLine bytes into ScanLine; a run that reaches past
// the end of the line is cut there. 1 on success, 0 at end of file.
int16_t ExpandScanLine(FILE* InFile) {
  const std::size_t L = LineLength();
  BYTE* const Line = ScanLine.data();
  std::size_t p = 0;
  while (p < L) {
    const int b = getc_unlocked(InFile);
    if (b == EOF) return 0;
    if ((b & kCountBits) == kCountBits) {
      const int Value = getc_unlocked(InFile);
      if (Value == EOF) return 0;
      const std::size_t n = std::min<std::size_t>(b & 0x3F, L - p);
      std::memset(Line + p, Value, n);
      p += n;
    } else {
      Line[p++] = static_cast<BYTE>(b);
    }
  }
  return 1;
}

}  // namespace

void WritePCXFile(const char* FileName, uint16_t MaxX, uint16_t MaxY) {
  const CompletionCode Result = WritePCXHdr(FileName, 8, MaxX, MaxY, 1, MaxX);
  if (Result != 0) pc::end_program(Result);
  ImageWidth = MaxX;
  ImageHeight = MaxY;
  ScanLine.assign(LineLength(), 0);
  for (unsigned Row = 0; Row < MaxY; ++Row) {
    for (unsigned Col = 0; Col < MaxX; ++Col)
      ScanLine[Col] = static_cast<BYTE>(GetPixelValue(Col, Row));
    if (CompressScanLine(PCXFile) == 0) pc::end_program(-10);
  }

  // Palette block: marker, then the DAC's 6-bit values times 4
  Color256Palette.ExtendedPalette = kPaletteMarker;
  GetAllColorRegs(Color256Palette.Palette);
  BYTE* Bytes = &Color256Palette.Palette[0].Red;
  for (std::size_t i = 0; i < 768; ++i) Bytes[i] = static_cast<BYTE>(Bytes[i] << 2);
  const bool Written =
      std::fwrite(&Color256Palette, 1, sizeof Color256Palette, PCXFile) == sizeof Color256Palette;
  if (!imagefile::FinishWrittenFile(PCXFile) || !Written) pc::end_program(-14);
}

void DisplayPCXFile(const char* FileName, int16_t Verbose) {
  const CompletionCode Result = ReadPCXFileHdr(FileName, Verbose);
  if (Result != 0) pc::end_program(Result);
  const PCXFileHeader& h = PCXData.PCXHeader;
  if (h.X1 != 0 || h.Y1 != 0) {
    std::printf("Error PCC file not PCX file\n");
    pc::end_program(-11);
  }
  // The size is X2 + 1 by Y2 + 1: other programs keep a resolution in Hres and Vres.
  ImageWidth = static_cast<uint16_t>(h.X2 + 1);
  ImageHeight = static_cast<uint16_t>(h.Y2 + 1);

  CheckForVESA();
  SelectVideoMode(ImageWidth, ImageHeight, 1);
  // Columns past a line shorter than the image stay 0, as the new mode left them: only the
  // line's own bytes are drawn, so a header that promises a large image with short lines
  // costs no more than its data. The buffer only grows: each line is decoded in full before
  // it is drawn, so nothing needs clearing.
  if (ScanLine.size() < LineLength()) ScanLine.resize(LineLength());
  const std::size_t DrawCols = std::min<std::size_t>(LineLength(), ImageWidth);
  for (unsigned Row = 0; Row < ImageHeight; ++Row) {
    if (ExpandScanLine(PCXFile) == 0) {
      std::printf("Scanline corrupt in PCX file\n");
      pc::end_program(-6);
    }
    for (unsigned Col = 0; Col < DrawCols; ++Col) SetPixelValue(Col, Row, ScanLine[Col]);
  }

  // Palette block, loaded only when it is there with its marker
  if (std::fread(&Color256Palette, 1, sizeof Color256Palette, PCXFile) == sizeof Color256Palette &&
      Color256Palette.ExtendedPalette == kPaletteMarker) {
    BYTE* Bytes = &Color256Palette.Palette[0].Red;
    for (std::size_t i = 0; i < 768; ++i) Bytes[i] = static_cast<BYTE>(Bytes[i] >> 2);
    SetAllColorRegs(Color256Palette.Palette);
  }
  std::fclose(PCXFile);
  PCXFile = nullptr;
}

uint16_t PCXImageWidth() {
  return ImageWidth;
}
uint16_t PCXImageHeight() {
  return ImageHeight;
}
