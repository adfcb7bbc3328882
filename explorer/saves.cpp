/*
 * Turns a picture size into a screen size with screen_for_picture, then hands both to the GIF
 * writer, or the screen size alone to the PCX writer.
 */
#include "explorer/saves.h"

#include "explorer/program.h"
#include "imagelib/gif.h"
#include "imagelib/pcx.h"

namespace explorer {

void save_screen(const char* file_name, bool gif, int16_t maxx, int16_t maxy) {
  const ScreenSize screen = screen_for_picture(maxx, maxy);
  if (gif) {
    const uint16_t ImageWidth = static_cast<uint16_t>(maxx);
    const uint16_t ImageHeight = static_cast<uint16_t>(maxy);
    WriteGIFFile(file_name, screen.width, screen.height, ImageWidth, ImageHeight, 0, 0);
  } else {
    WritePCXFile(file_name, screen.width, screen.height);
  }
}

}  // namespace explorer
