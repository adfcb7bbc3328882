// Graphics calls of the emulated PC, under their usual names. No driver file is needed:
// the registered driver's detect callback picks one of the five 256-colour modes.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace pc {

// Modes of the 256-colour driver, as detect callbacks return them.
enum { kMode320x200 = 0, kMode640x400 = 1, kMode640x480 = 2, kMode800x600 = 3, kMode1024x768 = 4 };

// Result codes of the graphics start.
enum { grOk = 0, grNoDisplay = -2, grInvalidMode = -10, grNoDriver = -3 };

// Put operations.
enum { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };

int installuserdriver(const char* name, int (*detect)());
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int graphresult();  // the last result; reading it resets it to grOk
const char* grapherrormsg(int errorcode);
void closegraph();

inline void putpixel(int x, int y, int color) {
  screen().put(x, y, static_cast<uint8_t>(color));
}
int getpixel(int x, int y);
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);
void setrgbpalette(int colornum, int red, int green, int blue);

}  // namespace pc
