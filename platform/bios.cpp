// Interrupt 0x10: the video BIOS and the VBE functions 00h, 02h and 03h.
#include "platform/bios.h"

#include <algorithm>
#include <cstring>

#include "platform/frontend.h"
#include "platform/screen.h"

namespace pc {

namespace {

std::vector<LoggedRequest> request_log;
// The last mode set successfully, text mode at the start; the mode queries below answer from it.
uint16_t vbe_mode = 0x03;

// AL = 0x4F says the VBE function is supported; AH is 0 for success and 1 for failure.
constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kVbeFailed = 0x014F;

// The driver mode of a BIOS or VBE mode number; -1 for text, -2 for an unknown mode.
int driver_mode_of(uint16_t mode) {
  switch (mode) {
    case 0x03:
      return -1;
    case 0x13:
      return 0;
    case kVbe640x400:
      return 1;
    case kVbe640x480:
      return 2;
    case kVbe800x600:
      return 3;
    case kVbe1024x768:
      return 4;
    default:
      return -2;
  }
}

// Returns false for an unknown mode or a display that will not open, in both cases before the
// screen or vbe_mode has changed.
bool set_mode(uint16_t mode, bool keep_memory) {
  const int driver_mode = driver_mode_of(mode);
  if (driver_mode == -2) return false;
  if (driver_mode == -1) {
    if (screen().graphics()) screen().set_text();
  } else {
    std::string why;
    if (!frontend().open_display(why)) return false;
    std::vector<uint8_t> kept;
    // The pixels and the old width must be taken before set_graphics changes the screen.
    if (keep_memory && screen().graphics()) kept = screen().visible();
    const int old_w = screen().width();
    screen().set_graphics(driver_mode);
    if (!kept.empty()) {
      // Rows follow from the byte count: 64000 bytes at width 320 give 200. The copy is clipped to
      // the smaller of both sizes and lands in the top left corner.
      const int h = std::min(static_cast<int>(kept.size()) / old_w, screen().height());
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < std::min(old_w, screen().width()); ++x)
          screen().put(x, y, kept[static_cast<size_t>(y) * old_w + x]);
    }
  }
  vbe_mode = mode;
  frontend().mode_changed();
  return true;
}

void vbe(Regs& r) {
  switch (lo(r.ax)) {
    case 0x00: {  // controller information
      if (r.es != nullptr) {
        auto* info = static_cast<uint8_t*>(r.es);
        // The caller's buffer must hold at least 256 bytes.
        std::memset(info, 0, 256);
        std::memcpy(info, "VESA", 4);
        // The version word is stored low byte first, giving 0x0102.
        info[4] = 0x02;  // version 1.2
        info[5] = 0x01;
      }
      r.ax = kVbeOk;
      break;
    }
    case 0x02:  // set mode; bit 15 keeps display memory
      // The mask drops bits 14 and 15 from the number: 0x8101 sets mode 0x101 and keeps the
      // picture.
      r.ax = set_mode(r.bx & 0x3FFF, (r.bx & 0x8000) != 0) ? kVbeOk : kVbeFailed;
      break;
    case 0x03:
      r.bx = vbe_mode;
      r.ax = kVbeOk;
      break;
    default:
      r.ax = kVbeFailed;
  }
}

void dac(Regs& r) {
  Screen& s = screen();
  switch (lo(r.ax)) {
    case 0x10:
      // BX is the colour index; red comes in DH, green in CH and blue in CL.
      s.set_dac(r.bx, hi(r.dx), hi(r.cx), lo(r.cx));
      break;
    case 0x15: {
      Rgb6 c = s.dac(r.bx);
      // Only DH takes the red value; DL is handed back as it came.
      r.dx = word(c.r, lo(r.dx));
      r.cx = word(c.g, c.b);
      break;
    }
    case 0x12: {
      const auto* p = static_cast<const uint8_t*>(r.es) + r.dx;
      // Three bytes per colour, stopping at the end of the 256-entry table: BX = 250 with CX = 10
      // sets only six.
      for (unsigned i = 0; i < r.cx && r.bx + i < 256; ++i, p += 3)
        s.set_dac(r.bx + i, p[0], p[1], p[2]);
      break;
    }
    case 0x17: {
      auto* p = static_cast<uint8_t*>(r.es) + r.dx;
      for (unsigned i = 0; i < r.cx && r.bx + i < 256; ++i, p += 3) {
        Rgb6 c = s.dac(r.bx + i);
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
      break;
    }
    default:
      break;
  }
}

void video(Regs& r) {
  switch (hi(r.ax)) {
    case 0x00:
      // Bit 7 of AL asks to keep the picture: 0x93 is mode 0x13 with memory kept. A failed set is
      // not reported to the caller.
      set_mode(lo(r.ax) & 0x7F, (r.ax & 0x80) != 0);
      break;
    case 0x0C:
      write_pixel_request(r);
      break;
    case 0x0D:
      read_pixel_request(r);
      break;
    case 0x0F: {
      // The answer has only eight bits for the mode, so VBE modes from 0x100 up are reported as
      // 0x13.
      const uint8_t mode = screen().graphics() ? (vbe_mode < 0x100 ? lo(vbe_mode) : 0x13) : 0x03;
      // AH is always 80 columns, BH is page 0, and BL stays unchanged.
      r.ax = word(80, mode);
      r.bx = word(0, lo(r.bx));
      break;
    }
    case 0x10:
      dac(r);
      break;
    case 0x4F:
      vbe(r);
      break;
    default:
      break;
  }
}

}  // namespace

void int86_service(int intno, Regs& regs) {
  // Logged before serving, because video overwrites the registers with its answer.
  if (bios_logging) request_log.push_back({intno, regs});
  if (intno == 0x10) video(regs);
}

void set_bios_logging(bool on) {
  bios_logging = on;
}

std::vector<LoggedRequest> take_bios_log() {
  std::vector<LoggedRequest> out;
  // The swap leaves the log empty, so each call returns only the requests since the previous one.
  out.swap(request_log);
  return out;
}

}  // namespace pc
