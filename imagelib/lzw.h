// The GIF writer's LZW parts, each usable alone: the string table (open addressing in 5003
// slots) and the code packer (codes least significant bit first into 255-byte sub-blocks).
#pragma once

#include <cstdint>

#include "imagelib/codec.h"
#include "imagelib/misc.h"

namespace imagecodec::lzw {

constexpr unsigned kTableSize = 5003;  // prime
constexpr unsigned kMaxBits = 12;

// Strings known to the encoder, each the pair (prefix code, appended character) and its code.
class StringTable {
 public:
  StringTable() { Clear(); }
  void Clear();  // every slot free
  // The slot of the string (Prefix, Character), or the free slot where it belongs: quadratic
  // probing from ((Character << 5) XOR Prefix) mod 5003, then slot by slot should those probes
  // all meet other strings (the table is never full, so the search ends).
  unsigned FindMatch(unsigned Prefix, unsigned Character) const {
    unsigned Index = (Character << 5) ^ Prefix;  // below 8192: one subtraction is the modulo
    if (Index >= kTableSize) Index -= kTableSize;
    const unsigned Start = Index;
    unsigned Offset = 1;
    for (unsigned Probe = 0; Probe < kQuadraticProbes; ++Probe) {
      if (code_value_[Index] == kFree || Matches(Index, Prefix, Character)) return Index;
      Index += Offset;
      Offset += 2;
      if (Index >= kTableSize) Index -= kTableSize;
    }
    for (Index = Start;; Index = Index + 1 == kTableSize ? 0 : Index + 1)
      if (code_value_[Index] == kFree || Matches(Index, Prefix, Character)) return Index;
  }
  bool Holds(unsigned Slot) const { return code_value_[Slot] != kFree; }
  unsigned CodeAt(unsigned Slot) const { return static_cast<unsigned>(code_value_[Slot]); }
  void Add(unsigned Slot, unsigned Code, unsigned Prefix, unsigned Character) {
    code_value_[Slot] = static_cast<int16_t>(Code);
    prefix_code_[Slot] = static_cast<uint16_t>(Prefix);
    append_character_[Slot] = static_cast<BYTE>(Character);
  }

 private:
  static constexpr int16_t kFree = -1;
  static constexpr unsigned kQuadraticProbes = (kTableSize + 1) / 2;  // distinct slots reached
  bool Matches(unsigned Slot, unsigned Prefix, unsigned Character) const {
    return prefix_code_[Slot] == Prefix && append_character_[Slot] == Character;
  }
  int16_t code_value_[kTableSize];
  uint16_t prefix_code_[kTableSize] = {};
  BYTE append_character_[kTableSize] = {};
};

// Packs codes into data sub-blocks: each full block of 255 bytes goes to the sink with its
// length byte as soon as it is complete; Flush writes the partial last one.
class CodePacker {
 public:
  explicit CodePacker(ByteSink& Sink) : sink_(Sink) {}
  // Appends the low Bits bits of Code. False when a sub-block could not be written.
  bool Put(unsigned Code, unsigned Bits);
  // Writes what is held as one sub-block (nothing when empty); false when that failed.
  bool Flush();

 private:
  static constexpr unsigned kBlockBits = 255 * 8;
  ByteSink& sink_;
  BYTE block_[1 + 255 + 3] = {};  // length byte, one sub-block, room for a code that runs past
  unsigned next_bit_pos_ = 0;
};

}  // namespace imagecodec::lzw
