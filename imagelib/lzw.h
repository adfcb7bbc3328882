// The GIF writer's LZW parts, each usable alone: the string table (open addressing) and the
// code packer (codes least significant bit first into 255-byte sub-blocks).
#pragma once

#include <cstdint>

#include "imagelib/codec.h"
#include "imagelib/misc.h"

namespace imagecodec::lzw {

constexpr unsigned kMaxBits = 12;

// Strings known to the encoder, each the pair (prefix code, appended character) and its code
// (below 4096), kept together in one 32-bit slot so that a probe reads one word. 32768 slots
// for at most 4096 - 258 = 3838 strings (codes 258..4095), a multiplicative hash and linear
// probing keep probes short.
class StringTable {
 public:
  StringTable() { Clear(); }
  void Clear();  // every slot free
  // The slot of the string (Prefix, Character), or the free slot where it belongs. The table is
  // never full, so the search ends.
  unsigned FindMatch(unsigned Prefix, unsigned Character) const {
    const uint32_t Key = StringKey(Prefix, Character);
    for (unsigned Index = (Key * 0x9E3779B1u) >> (32 - kSlotBits);; Index = (Index + 1) & kLastSlot)
      if (slots_[Index] == kFree || (slots_[Index] >> kCodeBits) == Key) return Index;
  }
  bool Holds(unsigned Slot) const { return slots_[Slot] != kFree; }
  unsigned CodeAt(unsigned Slot) const { return slots_[Slot] & ((1u << kCodeBits) - 1); }
  // Code must be below 4096 (Prefix too).
  void Add(unsigned Slot, unsigned Code, unsigned Prefix, unsigned Character) {
    slots_[Slot] = StringKey(Prefix, Character) << kCodeBits | Code;
  }

 private:
  static constexpr unsigned kCodeBits = kMaxBits;
  static constexpr uint32_t kFree = 0xFFFFFFFF;  // no string has the prefix 4095 and code 4095
  static constexpr unsigned kSlotBits = 15;
  static constexpr unsigned kLastSlot = (1u << kSlotBits) - 1;
  static uint32_t StringKey(unsigned Prefix, unsigned Character) { return Prefix << 8 | Character; }
  uint32_t slots_[kLastSlot + 1];
};

// Packs codes into data sub-blocks: each full block of 255 bytes goes to the sink with its
// length byte as soon as it is complete; Flush writes the partial last one.
class CodePacker {
 public:
  explicit CodePacker(ByteSink& Sink) : sink_(Sink) {}
  // Appends the low Bits bits of Code. False when a sub-block could not be written.
  bool Put(unsigned Code, unsigned Bits) {
    bits_ |= uint64_t{Code & ((1u << Bits) - 1)} << held_;
    held_ += Bits;
    while (held_ >= 8) {
      block_[++length_] = static_cast<BYTE>(bits_);
      bits_ >>= 8;
      held_ -= 8;
      if (length_ == 255 && !WriteBlock()) return false;
    }
    return true;
  }
  // Writes what is held as one sub-block (nothing when empty), the last byte's unused bits 0;
  // false when that failed.
  bool Flush();

 private:
  bool WriteBlock();
  ByteSink& sink_;
  BYTE block_[1 + 255] = {};  // length byte, then the sub-block
  unsigned length_ = 0;       // bytes in the sub-block
  uint64_t bits_ = 0;         // bits not yet in a byte, lowest first
  unsigned held_ = 0;
};

}  // namespace imagecodec::lzw
