// Video BIOS of the emulated PC: interrupt 0x10 over a small register record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace pc {

// The processor registers a video BIOS request uses. `es` stands for the ES segment: the
// buffer that ES:DX or ES:DI point at (the DAC block calls, VBE controller information).
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, di = 0;
  void* es = nullptr;
};

constexpr uint8_t hi(unsigned r) {
  return static_cast<uint8_t>(r >> 8);
}
constexpr uint8_t lo(unsigned r) {
  return static_cast<uint8_t>(r & 0xFF);
}
constexpr uint16_t word(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>((high << 8) | low);
}

// The pixel requests of the video BIOS (AH = 0x0C write, 0x0D read), served inline: they are
// the hot path of every image file operation.
inline void write_pixel_request(const Regs& r) {
  screen().put(r.cx, r.dx, lo(r.ax));
}
inline void read_pixel_request(Regs& r) {
  r.ax = word(hi(r.ax), screen().get(r.cx, r.dx));
}

inline bool bios_logging = false;
void int86_service(int intno, Regs& regs);  // every request, logged when logging is on

// Carries out one software interrupt. Only 0x10 (video) is served; others do nothing.
// The registers hold the answer afterwards, as the BIOS leaves them.
inline void int86(int intno, Regs& regs) {
  if (intno == 0x10 && !bios_logging) {
    if (hi(regs.ax) == 0x0C) return write_pixel_request(regs);
    if (hi(regs.ax) == 0x0D) return read_pixel_request(regs);
  }
  int86_service(intno, regs);
}

// Standard VBE mode numbers of the 256-colour modes.
constexpr uint16_t kVbe640x400 = 0x100;
constexpr uint16_t kVbe640x480 = 0x101;
constexpr uint16_t kVbe800x600 = 0x103;
constexpr uint16_t kVbe1024x768 = 0x105;

// Request log, for tests: every int86 call's registers on entry, when enabled.
struct LoggedRequest {
  int intno;
  Regs regs;
};
void set_bios_logging(bool on);
std::vector<LoggedRequest> take_bios_log();

}  // namespace pc
