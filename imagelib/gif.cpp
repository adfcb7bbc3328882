// GIF files. The writer saves a rectangle of the screen with the whole DAC as one GIF87a image,
// LZW compressed into 255-byte sub-blocks; the reader checks a file's header and draws its
// image on the screen. Both share the file's records, the module state and the LZW tables.
#include "imagelib/gif.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imagelib/gif_pcx_common.h"
#include "imagelib/vga.h"
#include "platform/console.h"

using imagefile::GetWord;
using imagefile::PutWord;

namespace {

// ---------------------------------------------------------------------------------------------
// Records of the file

struct GIFHeader {
  char Hdr[6];
};

struct LogicalScreenDescriptor {
  uint16_t LogicalScreenWidth;
  uint16_t LogicalScreenHeight;
  BYTE PackedField;
  BYTE BackGroundIndex;
  BYTE AspectRatio;
};

struct ColorTable {
  ColorRegister Palette[256];
};
static_assert(sizeof(ColorTable) == 768);

struct ImageDescriptor {
  BYTE ImageSeparator;
  uint16_t ImageLeftPosition;
  uint16_t ImageTopPosition;
  uint16_t ImageWidth;
  uint16_t ImageHeight;
  BYTE PackedField;
};

struct GIFTrailer {
  BYTE Length;
  BYTE Trailer;
};

constexpr std::size_t kLSDBytes = 7;
constexpr std::size_t kIDBytes = 10;
constexpr BYTE kImageSeparator = 0x2C;       // ','
constexpr BYTE kExtensionIntroducer = 0x21;  // '!'
constexpr BYTE kTrailer = 0x3B;              // ';'
constexpr GIFTrailer TheTrailer = {0, kTrailer};

// ---------------------------------------------------------------------------------------------
// LZW codes and tables

constexpr unsigned kTableSize = 5003;                        // prime
constexpr unsigned kQuadraticProbes = (kTableSize + 1) / 2;  // distinct slots a probe reaches
constexpr unsigned kClearCode = 256;
constexpr unsigned kEndCode = 257;
constexpr unsigned kFirstCode = 258;
constexpr unsigned kFlushCode = 8192;  // no code: tells OutCode to write what it holds
constexpr unsigned kMaxBits = 12;
constexpr unsigned kNoPixel = 0xFFFF;
constexpr unsigned kBlockBits = 255 * 8;  // one full data sub-block

// ---------------------------------------------------------------------------------------------
// Module state

FILE* GIFFile = nullptr;
LogicalScreenDescriptor ScnDesc;
ColorTable GlobalColorTbl;
ImageDescriptor ImgDesc;

uint16_t TheImageLeft, TheImageTop, TheImageWidth, TheImageHeight;
unsigned Pixel, ScanLine;  // next pixel, from the rectangle's corner

unsigned NumOfBits;
unsigned NextCode;
unsigned MaxCode;
unsigned NextBitPos;

int16_t* code_value = nullptr;
uint16_t* prefix_code = nullptr;
BYTE* append_character = nullptr;
BYTE* decode_stack = nullptr;

// Writer
BYTE CompressionBuf[258];

// Reader
BYTE ExpandBuf[255 + 2];
unsigned BytesLeftInBlock;
bool DataEnded;          // the block terminator has been read
unsigned ValidBits;      // bits of ExpandBuf holding data (all of it until the data ended)
unsigned FastPathLimit;  // InCode reads directly while NextBitPos + NumOfBits is below this
unsigned DrawCols;       // columns of the current row that lie on the 16-bit screen
constexpr uint16_t Mask[4] = {0x1FF, 0x3FF, 0x7FF, 0xFFF};

// ---------------------------------------------------------------------------------------------
// Tables

void DeAllocMem() {
  std::free(prefix_code);
  std::free(append_character);
  std::free(code_value);
  std::free(decode_stack);
  prefix_code = nullptr;
  append_character = nullptr;
  code_value = nullptr;
  decode_stack = nullptr;
}

// Closes the file and frees the tables when the program ends in the middle of a save or a
// display, so that a harness living on after the end (a fuzzer) keeps nothing of them.
void ReleaseAtEnd() {
  if (GIFFile != nullptr) std::fclose(GIFFile);
  GIFFile = nullptr;
  DeAllocMem();
}

unsigned AllocMem() {
  static bool Hooked = false;
  if (!Hooked) {
    pc::at_end(ReleaseAtEnd);
    Hooked = true;
  }
  prefix_code = static_cast<uint16_t*>(std::calloc(kTableSize, sizeof(uint16_t)));
  append_character = static_cast<BYTE*>(std::calloc(kTableSize, 1));
  code_value = static_cast<int16_t*>(std::calloc(kTableSize, sizeof(int16_t)));
  decode_stack = static_cast<BYTE*>(std::calloc(kTableSize, 1));
  if (!prefix_code || !append_character || !code_value || !decode_stack) {
    DeAllocMem();
    std::printf("Error not enough memory for GIF arrays\n");
    return 0;
  }
  return 1;
}

void InitTable() {
  std::memset(code_value, 0xFF, kTableSize * sizeof(int16_t));  // -1: free
  NumOfBits = 9;
  NextCode = kFirstCode;
  MaxCode = 1u << NumOfBits;
}

// ---------------------------------------------------------------------------------------------
// Writer

CompletionCode FailWrite(const char* Message, CompletionCode Code) {
  SetTextMode();
  std::printf("%s", Message);
  std::fclose(GIFFile);
  GIFFile = nullptr;
  return Code;
}

CompletionCode WriteGIFHdr(const char* FileName, uint16_t ScreenWidth, uint16_t ScreenHeight,
                           uint16_t ImageLeftPos, uint16_t ImageTopPos, uint16_t ImageWidth,
                           uint16_t ImageHeight, uint16_t BackGround, uint16_t Aspect) {
  const std::string Name = imagefile::ImageFileName(FileName, ".gif");
  GIFFile = std::fopen(Name.c_str(), "wb");
  if (GIFFile == nullptr) {
    SetTextMode();
    std::printf("Could not open output GIF file\n");
    return -8;
  }

  // Signature
  const GIFHeader Header = {{'G', 'I', 'F', '8', '7', 'a'}};
  if (std::fwrite(Header.Hdr, 1, sizeof Header.Hdr, GIFFile) != sizeof Header.Hdr)
    return FailWrite("Error writing GIF file header\n", -7);

  // Logical Screen Descriptor
  ScnDesc = {ScreenWidth, ScreenHeight, 0xD7, static_cast<BYTE>(BackGround),
             static_cast<BYTE>(Aspect)};
  BYTE lsd[kLSDBytes];
  PutWord(lsd, ScnDesc.LogicalScreenWidth);
  PutWord(lsd + 2, ScnDesc.LogicalScreenHeight);
  lsd[4] = ScnDesc.PackedField;
  lsd[5] = ScnDesc.BackGroundIndex;
  lsd[6] = ScnDesc.AspectRatio;
  if (std::fwrite(lsd, 1, sizeof lsd, GIFFile) != sizeof lsd)
    return FailWrite("Error writing LSD to file\n", -8);

  // Global Color Table: the DAC's 6-bit values times 4
  GetAllColorRegs(GlobalColorTbl.Palette);
  BYTE* Bytes = &GlobalColorTbl.Palette[0].Red;
  for (std::size_t i = 0; i < sizeof GlobalColorTbl; ++i)
    Bytes[i] = static_cast<BYTE>(Bytes[i] << 2);
  if (std::fwrite(Bytes, 1, sizeof GlobalColorTbl, GIFFile) != sizeof GlobalColorTbl)
    return FailWrite("Error writing GCT to file\n", -8);

  // Image Descriptor
  ImgDesc = {kImageSeparator, ImageLeftPos, ImageTopPos, ImageWidth, ImageHeight, 0};
  BYTE id[kIDBytes];
  id[0] = ImgDesc.ImageSeparator;
  PutWord(id + 1, ImgDesc.ImageLeftPosition);
  PutWord(id + 3, ImgDesc.ImageTopPosition);
  PutWord(id + 5, ImgDesc.ImageWidth);
  PutWord(id + 7, ImgDesc.ImageHeight);
  id[9] = ImgDesc.PackedField;
  if (std::fwrite(id, 1, sizeof id, GIFFile) != sizeof id)
    return FailWrite("Error writing ID to file\n", -8);
  return 0;
}

// Next pixel of the rectangle, row by row from the top; kNoPixel when all have been read.
inline unsigned GetByte() {
  if (ScanLine >= TheImageHeight || TheImageWidth == 0) return kNoPixel;
  const unsigned Value = GetPixelValue(TheImageLeft + Pixel, TheImageTop + ScanLine);
  if (++Pixel == TheImageWidth) {
    Pixel = 0;
    ++ScanLine;
  }
  return Value;
}

// Slot of the string (Code, Character), or the free slot where it belongs. The quadratic probe
// reaches half the table; should all of those slots hold other strings, the search goes on slot
// by slot from the start, which always ends because the table is never full.
inline unsigned FindMatch(unsigned Code, unsigned Character) {
  // ((Character << 5) XOR Code) modulo 5003: below 8192, so one subtraction does it.
  unsigned Index = (Character << 5) ^ Code;
  if (Index >= kTableSize) Index -= kTableSize;
  const unsigned Start = Index;
  unsigned Offset = 1;
  for (unsigned Probe = 0; Probe < kQuadraticProbes; ++Probe) {
    if (code_value[Index] == -1) return Index;
    if (prefix_code[Index] == Code && append_character[Index] == Character) return Index;
    Index += Offset;
    Offset += 2;
    if (Index >= kTableSize) Index -= kTableSize;
  }
  for (Index = Start;; Index = Index + 1 == kTableSize ? 0 : Index + 1) {
    if (code_value[Index] == -1) return Index;
    if (prefix_code[Index] == Code && append_character[Index] == Character) return Index;
  }
}

bool WriteSubBlock(const BYTE* Data, unsigned Length) {
  return std::fputc(static_cast<int>(Length), GIFFile) != EOF &&
         std::fwrite(Data, 1, Length, GIFFile) == Length;
}

// Packs one code, least significant bit first, and writes each full 255-byte sub-block;
// kFlushCode writes the partial last one. 0, or -10 when a write failed.
int16_t OutCode(unsigned Code) {
  if (Code == kFlushCode) {
    const unsigned Length = (NextBitPos + 7) / 8;
    NextBitPos = 0;
    if (Length > 0 && !WriteSubBlock(CompressionBuf, Length)) return -10;
    return 0;
  }
  const unsigned BytePos = NextBitPos >> 3;
  const unsigned BitPos = NextBitPos & 7;
  const uint32_t Bits = (Code & ((1u << NumOfBits) - 1)) << BitPos;
  CompressionBuf[BytePos] =
      static_cast<BYTE>((CompressionBuf[BytePos] & ((1u << BitPos) - 1)) | (Bits & 0xFF));
  CompressionBuf[BytePos + 1] = static_cast<BYTE>(Bits >> 8);
  CompressionBuf[BytePos + 2] = static_cast<BYTE>(Bits >> 16);
  NextBitPos += NumOfBits;
  if (NextBitPos >= kBlockBits) {
    const bool Written = WriteSubBlock(CompressionBuf, 255);
    std::memmove(CompressionBuf, CompressionBuf + 255, 3);
    NextBitPos -= kBlockBits;
    if (!Written) return -10;
  }
  return 0;
}

// Writes the minimum code size and the image data. 0, or -10 when a write failed.
CompletionCode CompressFile() {
  ScanLine = 0;
  Pixel = 0;
  InitTable();
  std::memset(CompressionBuf, 0, sizeof CompressionBuf);
  NextBitPos = 0;

  if (std::fputc(8, GIFFile) == EOF) return -10;
  if (OutCode(kClearCode) != 0) return -10;
  unsigned Code = GetByte();
  if (Code != kNoPixel) {  // an empty rectangle has only the clear and end codes
    unsigned Character;
    while ((Character = GetByte()) != kNoPixel) {
      const unsigned Index = FindMatch(Code, Character);
      if (code_value[Index] != -1) {
        Code = static_cast<unsigned>(code_value[Index]);
        continue;
      }
      if (OutCode(Code) != 0) return -10;
      code_value[Index] = static_cast<int16_t>(NextCode++);
      prefix_code[Index] = static_cast<uint16_t>(Code);
      append_character[Index] = static_cast<BYTE>(Character);
      if (NextCode - 1 == MaxCode) {
        if (NumOfBits < kMaxBits) {
          ++NumOfBits;
          MaxCode = 1u << NumOfBits;
        } else {
          if (OutCode(kClearCode) != 0) return -10;
          InitTable();
        }
      }
      Code = Character;
    }
    if (OutCode(Code) != 0) return -10;
  }
  if (OutCode(kEndCode) != 0 || OutCode(kFlushCode) != 0) return -10;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Reader

[[noreturn]] void FailDisplay(const char* Message) {
  SetTextMode();
  std::printf("%s", Message);
  std::fclose(GIFFile);
  GIFFile = nullptr;
  pc::end_program(-6);
}

CompletionCode FailRead(const char* Message, CompletionCode Code) {
  std::printf("%s", Message);
  std::fclose(GIFFile);
  GIFFile = nullptr;
  return Code;
}

CompletionCode ReadGIFFileHdr(const char* FileName, int16_t Verbose) {
  const std::string Name = imagefile::ImageFileName(FileName, ".gif");
  GIFFile = imagefile::OpenForReading(Name);
  if (GIFFile == nullptr) {
    std::printf("GIF file: %s not found\n", Name.c_str());
    return -2;
  }

  // Signature: GIF87a, GIF89a, any GIF8..
  GIFHeader Header;
  if (std::fread(Header.Hdr, 1, sizeof Header.Hdr, GIFFile) != sizeof Header.Hdr)
    return FailRead("Error reading GIF file header\n", -4);
  if (std::memcmp(Header.Hdr, "GIF8", 4) != 0) return FailRead("Error not a GIF file\n", -15);

  // Logical Screen Descriptor
  BYTE lsd[kLSDBytes];
  if (std::fread(lsd, 1, sizeof lsd, GIFFile) != sizeof lsd)
    return FailRead("Error reading LSD\n", -6);
  ScnDesc = {GetWord(lsd), GetWord(lsd + 2), lsd[4], lsd[5], lsd[6]};

  if (Verbose != 0) {
    char Version[sizeof Header.Hdr + 1] = {};
    std::memcpy(Version, Header.Hdr, sizeof Header.Hdr);
    pc::clrscr();
    std::printf("GIF Image Information for file: %s\n\n", Name.c_str());
    std::printf("\tVersion: %s\n", Version);
    std::printf("\tLogical Screen Width:  %d\n", ScnDesc.LogicalScreenWidth);
    std::printf("\tLogical Screen Height: %d\n", ScnDesc.LogicalScreenHeight);
    std::printf("\tPacked Field: 0x%Xd\n", ScnDesc.PackedField);
    std::printf("\tBackground Color Index: %d\n", ScnDesc.BackGroundIndex);
    std::printf("\tAspect Ratio: %d\n", ScnDesc.AspectRatio);
  }

  if ((ScnDesc.PackedField & 0x80) == 0)
    return FailRead("Error no global color table in file\n", -6);
  if ((ScnDesc.PackedField & 0x07) != 7)
    return FailRead("Error only 256 color images supported\n", -6);

  // Global Color Table
  if (std::fread(GlobalColorTbl.Palette, 1, sizeof GlobalColorTbl, GIFFile) !=
      sizeof GlobalColorTbl)
    return FailRead("Error reading GCT\n", -6);
  return 0;
}

// Reads sub-blocks up to and including the block terminator; false at end of file.
bool SkipSubBlocks(unsigned Remaining) {
  BYTE Scratch[256];
  for (;;) {
    while (Remaining > 0) {
      const unsigned Chunk = std::min<unsigned>(Remaining, sizeof Scratch);
      if (std::fread(Scratch, 1, Chunk, GIFFile) != Chunk) return false;
      Remaining -= Chunk;
    }
    const int Length = std::getc(GIFFile);
    if (Length == EOF) return false;
    if (Length == 0) return true;
    Remaining = static_cast<unsigned>(Length);
  }
}

// Image Descriptor, after any extension blocks (label and sub-blocks), which are skipped.
bool ReadImageDescriptor() {
  int First;
  while ((First = std::getc(GIFFile)) == kExtensionIntroducer)
    if (std::getc(GIFFile) == EOF || !SkipSubBlocks(0)) return false;
  BYTE id[kIDBytes];
  if (First == EOF) return false;
  id[0] = static_cast<BYTE>(First);
  if (std::fread(id + 1, 1, kIDBytes - 1, GIFFile) != kIDBytes - 1) return false;
  ImgDesc = {id[0], GetWord(id + 1), GetWord(id + 3), GetWord(id + 5), GetWord(id + 7), id[9]};
  return true;
}

// Local Color Table: takes the place of the global one for the registers it covers.
bool ReadLocalColorTable() {
  const std::size_t Entries = std::size_t{2} << (ImgDesc.PackedField & 0x07);
  return std::fread(GlobalColorTbl.Palette, sizeof(ColorRegister), Entries, GIFFile) == Entries;
}

// Moves the unread bytes of the window to its start and fills it up to 255 bytes from the
// data sub-blocks. After the block terminator the window is padded with zeros. False at end
// of file.
bool RefillWindow() {
  const unsigned BytePos = NextBitPos >> 3;
  unsigned Filled = 255 - BytePos;
  std::memmove(ExpandBuf, ExpandBuf + BytePos, Filled);
  NextBitPos &= 7;
  ValidBits = ValidBits > BytePos * 8 ? ValidBits - BytePos * 8 : 0;
  if (!DataEnded) {
    while (Filled < 255) {
      if (BytesLeftInBlock == 0) {
        const int Length = std::getc(GIFFile);
        if (Length == EOF) return false;
        if (Length == 0) {
          DataEnded = true;
          FastPathLimit = 0;
          break;
        }
        BytesLeftInBlock = static_cast<unsigned>(Length);
      }
      const unsigned Chunk = std::min(BytesLeftInBlock, 255 - Filled);
      if (std::fread(ExpandBuf + Filled, 1, Chunk, GIFFile) != Chunk) return false;
      Filled += Chunk;
      BytesLeftInBlock -= Chunk;
    }
    ValidBits = Filled * 8;
  }
  std::memset(ExpandBuf + Filled, 0, sizeof ExpandBuf - Filled);
  return true;
}

// Next code of the data stream; kEndCode at the end of the data or of the file.
inline unsigned InCode() {
  if (NextBitPos + NumOfBits >= FastPathLimit) [[unlikely]] {
    if (NextBitPos + NumOfBits >= kBlockBits && !RefillWindow()) return kEndCode;
    if (NextBitPos >= ValidBits) return kEndCode;
  }
  const unsigned BytePos = NextBitPos >> 3;
  const uint32_t Window =
      ExpandBuf[BytePos] | (ExpandBuf[BytePos + 1] << 8) | (ExpandBuf[BytePos + 2] << 16);
  const unsigned Code = (Window >> (NextBitPos & 7)) & Mask[NumOfBits - 9];
  NextBitPos += NumOfBits;
  return Code;
}

[[noreturn]] void ExpansionFailed() {
  std::printf("Error during code expansion\n");
  pc::end_program(-6);
}

// Lays the string of Code down backwards from Buffer; returns the address of its last byte
// written, which holds the string's first character.
inline BYTE* DecodeCodes(BYTE* Buffer, unsigned Code) {
  BYTE* const Last = decode_stack + kTableSize - 1;
  while (Code > kEndCode) {
    if (Buffer >= Last) [[unlikely]]
      ExpansionFailed();
    *Buffer++ = append_character[Code];
    Code = prefix_code[Code];
  }
  *Buffer = static_cast<BYTE>(Code);
  return Buffer;
}

// Where the next pixel of the image goes: Pixel and ScanLine, and how many columns of the
// current row lie on the 16-bit screen. A string is drawn with a copy held in registers.
struct DrawPosition {
  unsigned Pixel, ScanLine, DrawCols;
};

// Draws one pixel and moves on. Pixels past the last row go on to the rows below; pixels
// beyond column or row 65535 of the screen have no place and are dropped.
inline void OutPixel(DrawPosition& At, unsigned Color) {
  if (At.Pixel < At.DrawCols)
    SetPixelValue(ImgDesc.ImageLeftPosition + At.Pixel, ImgDesc.ImageTopPosition + At.ScanLine,
                  Color);
  if (++At.Pixel == ImgDesc.ImageWidth) [[unlikely]] {
    At.Pixel = 0;
    ++At.ScanLine;
    if (ImgDesc.ImageTopPosition + At.ScanLine > 0xFFFF) At.DrawCols = 0;
  }
}

inline void OutPixel(unsigned Color) {
  DrawPosition At{Pixel, ScanLine, DrawCols};
  OutPixel(At, Color);
  Pixel = At.Pixel;
  ScanLine = At.ScanLine;
  DrawCols = At.DrawCols;
}

// Draws the string laid down by DecodeCodes: the byte at Sp first, down to decode_stack[0].
inline void OutString(const BYTE* Sp) {
  DrawPosition At{Pixel, ScanLine, DrawCols};
  for (const BYTE* p = Sp + 1; p != decode_stack;) OutPixel(At, *--p);
  Pixel = At.Pixel;
  ScanLine = At.ScanLine;
  DrawCols = At.DrawCols;
}

// Reads the minimum code size and the image data and draws the pixels, then skips what is
// left of the data sub-blocks.
void ExpandFile() {
  ScanLine = 0;
  Pixel = 0;
  DrawCols = std::min<unsigned>(ImgDesc.ImageWidth, 0x10000 - ImgDesc.ImageLeftPosition);
  std::memset(ExpandBuf, 0, sizeof ExpandBuf);
  BytesLeftInBlock = 0;
  NextBitPos = kBlockBits;
  ValidBits = kBlockBits;
  FastPathLimit = kBlockBits;
  DataEnded = false;

  // The minimum code size is not used: codes are always those of 8-bit colour indices.
  const int MinCodeSize = std::getc(GIFFile);
  unsigned Character = MinCodeSize == EOF ? 0 : static_cast<unsigned>(MinCodeSize);
  InitTable();
  bool AfterClear = true;  // a stream that does not open with a clear code starts as if it did
  unsigned OldCode = 0;
  for (;;) {
    const unsigned NewCode = InCode();
    if (NewCode == kEndCode) break;
    if (NewCode == kClearCode) {
      InitTable();
      AfterClear = true;
      continue;
    }
    if (AfterClear) {
      AfterClear = false;
      OldCode = NewCode;
      Character = NewCode & 0xFF;
      OutPixel(NewCode);
      continue;
    }
    BYTE* Sp;
    if (NewCode >= NextCode) {  // the string being defined: the last one and its first character
      decode_stack[0] = static_cast<BYTE>(Character);
      Sp = DecodeCodes(decode_stack + 1, OldCode);
    } else {
      Sp = DecodeCodes(decode_stack, NewCode);
    }
    Character = *Sp;
    OutString(Sp);
    if (NextCode <= MaxCode) {
      prefix_code[NextCode] = static_cast<uint16_t>(OldCode);
      append_character[NextCode] = static_cast<BYTE>(Character);
      ++NextCode;
      if (NextCode == MaxCode && NumOfBits < kMaxBits) {
        ++NumOfBits;
        MaxCode = 1u << NumOfBits;
      }
    }
    OldCode = NewCode;
  }
  if (!DataEnded) SkipSubBlocks(BytesLeftInBlock);
}

}  // namespace

void WriteGIFFile(const char* FileName, uint16_t ScreenWidth, uint16_t ScreenHeight,
                  uint16_t ImageWidth, uint16_t ImageHeight, uint16_t ImageTop,
                  uint16_t ImageLeft) {
  if (AllocMem() == 0) pc::end_program(-13);
  const CompletionCode Result = WriteGIFHdr(FileName, ScreenWidth, ScreenHeight, ImageLeft,
                                            ImageTop, ImageWidth, ImageHeight, 0, 0);
  if (Result != 0) pc::end_program(Result);
  TheImageTop = ImageTop;
  TheImageLeft = ImageLeft;
  TheImageWidth = ImageWidth;
  TheImageHeight = ImageHeight;
  if (CompressFile() != 0) pc::end_program(FailWrite("Error writing GIF image data\n", -10));

  // Trailer; the flush and close are checked as part of it
  const bool Written = std::fwrite(&TheTrailer, 1, sizeof TheTrailer, GIFFile) == sizeof TheTrailer;
  if (!imagefile::FinishWrittenFile(GIFFile) || !Written) {
    SetTextMode();
    std::printf("Error writing trailer to the file\n");
    pc::end_program(-8);
  }
  DeAllocMem();
}

void DisplayGIFFile(const char* FileName, uint16_t Verbose) {
  if (AllocMem() == 0) pc::end_program(-13);
  const CompletionCode Result = ReadGIFFileHdr(FileName, static_cast<int16_t>(Verbose));
  if (Result != 0) pc::end_program(Result);

  if (!ReadImageDescriptor()) FailDisplay("Error reading ID\n");
  if (Verbose != 0) {
    std::printf("\nImage Descriptor Information for file: %s\n\n", FileName);
    std::printf("\tImage Separator: %c\n", ImgDesc.ImageSeparator);
    std::printf("\tImage Left Position: %d\n", ImgDesc.ImageLeftPosition);
    std::printf("\tImage Top  Position: %d\n", ImgDesc.ImageTopPosition);
    std::printf("\tImage  Width: %d\n", ImgDesc.ImageWidth);
    std::printf("\tImage Height: %d\n", ImgDesc.ImageHeight);
    std::printf("\tPacked Field: 0x%Xd\n", ImgDesc.PackedField);
    std::printf("\nHit <Enter> to proceed - ^C to abort\n");
    pc::read_stdin_char();
  }
  if (ImgDesc.ImageSeparator != kImageSeparator) FailDisplay("Image separator expected\n");
  if ((ImgDesc.PackedField & 0x40) != 0) FailDisplay("Only non-interlaced images supported\n");
  if ((ImgDesc.PackedField & 0x80) != 0 && !ReadLocalColorTable())
    FailDisplay("Error reading ID\n");

  CheckForVESA();
  SelectVideoMode(ScnDesc.LogicalScreenWidth, ScnDesc.LogicalScreenHeight, 1);
  BYTE* Bytes = &GlobalColorTbl.Palette[0].Red;
  for (std::size_t i = 0; i < sizeof GlobalColorTbl; ++i)
    Bytes[i] = static_cast<BYTE>(Bytes[i] >> 2);
  SetAllColorRegs(GlobalColorTbl.Palette);

  ExpandFile();

  const int Next = std::getc(GIFFile);
  if (Next != kTrailer && Next != kExtensionIntroducer)
    FailDisplay("Error reading trailer or multiple images in GIF file\n");
  std::fclose(GIFFile);
  GIFFile = nullptr;
  DeAllocMem();
}
