/*
 * Starts and ends graphics mode and moves pixels between the screen and image buffers. initgraph
 * settles a mode, has the front end open a display, then switches the screen; its outcome waits in
 * last_result until graphresult reads it. Image buffers belong to the caller: imagesize gives the
 * bytes needed, getimage fills them, and putimage draws them back, taking the size from the
 * header.
 */
#include "platform/graphics.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/frontend.h"
#include "platform/screen.h"

namespace pc {

namespace {

int (*detect_callback)() = nullptr;
int last_result = grOk;
std::string display_problem;

// An image buffer: width and height as 16-bit values, then the pixels row by row.
struct ImageHeader {
  uint16_t width, height;
};

}  // namespace

int installuserdriver(const char* /*name*/, int (*detect)()) {
  detect_callback = detect;
  return 10;  // the first user driver number
}

void initgraph(int* graphdriver, int* graphmode, const char* /*pathtodriver*/) {
  int mode = *graphmode;
  // Driver 0 asks the registered callback for the mode; with another driver number the caller's
  // *graphmode is used as given.
  if (*graphdriver == 0) {
    if (detect_callback == nullptr) {
      last_result = grNoDriver;
      return;
    }
    mode = detect_callback();
  }
  if (mode < kMode320x200 || mode > kMode1024x768) {
    last_result = grInvalidMode;
    return;
  }
  // Opened before anything changes, so on failure the screen mode and *graphmode stay as they
  // were.
  if (!frontend().open_display(display_problem)) {
    last_result = grNoDisplay;
    return;
  }
  *graphmode = mode;
  screen().set_graphics(mode);
  frontend().mode_changed();
  last_result = grOk;
}

int graphresult() {
  int result = last_result;
  last_result = grOk;
  return result;
}

const char* grapherrormsg(int errorcode) {
  // Static so the returned pointer outlives the call; the next grNoDisplay message overwrites it.
  static std::string text;
  switch (errorcode) {
    case grOk:
      return "No error";
    case grNoDisplay:
      text = "cannot open a graphics window (" + display_problem + ")";
      return text.c_str();
    case grNoDriver:
      return "no graphics driver registered";
    case grInvalidMode:
      return "invalid graphics mode";
    default:
      return "unknown graphics error";
  }
}

void closegraph() {
  if (screen().graphics()) {
    screen().set_text();
    frontend().mode_changed();
  }
}

int getpixel(int x, int y) {
  return screen().get(x, y);
}

unsigned imagesize(int left, int top, int right, int bottom) {
  const unsigned w = static_cast<unsigned>(right - left + 1);
  const unsigned h = static_cast<unsigned>(bottom - top + 1);
  // Both corners are included: (0, 0) to (15, 9) is 16 by 10 pixels, so 4 + 160 = 164 bytes.
  return sizeof(ImageHeader) + w * h;
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
  ImageHeader header{static_cast<uint16_t>(right - left + 1),
                     static_cast<uint16_t>(bottom - top + 1)};
  std::memcpy(bitmap, &header, sizeof header);
  auto* pixels = static_cast<uint8_t*>(bitmap) + sizeof header;
  for (int y = 0; y < header.height; ++y)
    for (int x = 0; x < header.width; ++x) *pixels++ = screen().get(left + x, top + y);
}

void putimage(int left, int top, const void* bitmap, int op) {
  ImageHeader header;
  std::memcpy(&header, bitmap, sizeof header);
  const auto* pixels = static_cast<const uint8_t*>(bitmap) + sizeof header;
  Screen& s = screen();
  for (int y = 0; y < header.height; ++y)
    for (int x = 0; x < header.width; ++x) {
      const int px = left + x, py = top + y;
      // Taken before the clip test, so a skipped pixel still uses up its byte and the rest of the
      // image stays in line.
      const uint8_t src = *pixels++;
      // Only the visible screen takes part: a put beyond it changes nothing.
      if (px < 0 || py < 0 || px >= s.width() || py >= s.height()) continue;
      const uint8_t dst = s.get(px, py);
      uint8_t out = src;
      switch (op) {
        case XOR_PUT:
          out = dst ^ src;
          break;
        case OR_PUT:
          out = dst | src;
          break;
        case AND_PUT:
          out = dst & src;
          break;
        case NOT_PUT:
          // ~ works on an int, so the cast keeps the low eight bits: 0x0F becomes 0xF0.
          out = static_cast<uint8_t>(~src);
          break;
        // COPY_PUT and unknown operations leave out equal to src.
        default:
          break;
      }
      s.put(px, py, out);
    }
}

void setrgbpalette(int colornum, int red, int green, int blue) {
  screen().set_dac(colornum, static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                   static_cast<uint8_t>(blue));
}

}  // namespace pc
