// The GIF file as the library writes and reads it: the records, their field layout and the
// format's fixed values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagelib/misc.h"

namespace imagecodec {

constexpr char kGifSignature[6] = {'G', 'I', 'F', '8', '7', 'a'};  // as written
constexpr std::size_t kGifSignatureChecked = 4;  // "GIF8": GIF87a, GIF89a and the like pass
constexpr std::size_t kGifSignatureBytes = sizeof kGifSignature;

struct LogicalScreenDescriptor {
  uint16_t LogicalScreenWidth;
  uint16_t LogicalScreenHeight;
  BYTE PackedField;
  BYTE BackGroundIndex;
  BYTE AspectRatio;
};
constexpr std::size_t kLsdBytes = 7;
// Global colour table follows (bit 7), 6 bits per primary (bits 6..4 = 5), 256 entries
// (bits 2..0 = 7).
constexpr BYTE kLsdPackedWritten = 0xD7;
constexpr BYTE kHasColorTable = 0x80;  // in either descriptor's packed field
constexpr BYTE kColorTableSizeBits = 0x07;
constexpr BYTE kColorTableSize256 = 7;

struct ImageDescriptor {
  BYTE ImageSeparator;
  uint16_t ImageLeftPosition;
  uint16_t ImageTopPosition;
  uint16_t ImageWidth;
  uint16_t ImageHeight;
  BYTE PackedField;
};
constexpr std::size_t kIdBytes = 10;
constexpr BYTE kInterlaced = 0x40;

constexpr BYTE kImageSeparator = 0x2C;       // ','
constexpr BYTE kExtensionIntroducer = 0x21;  // '!'
constexpr BYTE kTrailer = 0x3B;              // ';'
constexpr BYTE kBlockTerminator = 0;

// LZW: the writer always uses 8-bit colour indices; the reader takes 2..8.
constexpr unsigned kWrittenCodeSize = 8;
constexpr unsigned kMinCodeSize = 2, kMaxCodeSize = 8;
constexpr unsigned kSubBlockBytes = 255;

}  // namespace imagecodec
