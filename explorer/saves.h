// The save keys: the screen of the mode in use as a GIF or PCX file.
#pragma once

#include <cstdint>

namespace explorer {

// GIF: the picture of maxx x maxy at (0, 0) on a logical screen of the mode's size.
// PCX: the whole screen of the mode, from its top-left corner.
void save_screen(const char* file_name, bool gif, int16_t maxx, int16_t maxy);

}  // namespace explorer
