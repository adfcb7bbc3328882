// Opens the 320x200 screen, shows the 256 colours of the default palette as a 16x16 grid,
// and prints the code of every key typed until Escape.
#include <cstdio>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/window.h"

namespace {

int detect_320x200() {
  return pc::kMode320x200;
}

}  // namespace

int main() {
  pc::use_window_frontend("DEMO");
  pc::installuserdriver("Svga256", detect_320x200);
  int gdriver = 0, gmode = 0;
  pc::initgraph(&gdriver, &gmode, "");
  if (int error = pc::graphresult(); error != pc::grOk) {
    std::printf("Graphics error: %s\n", pc::grapherrormsg(error));
    pc::end_program(1);
  }
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 320; ++x) pc::putpixel(x, y, (y / 12) * 16 + x / 20);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    const int key = pc::getch();
    std::printf("key %d\n", key);
    std::fflush(stdout);
    if (key == 27) break;
  }
  pc::closegraph();
  pc::end_program(0);
}
