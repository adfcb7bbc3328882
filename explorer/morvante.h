// MORVANTE: the explorer in 80-bit extended precision, the reference variant of the engine.
#pragma once

#include "explorer/long_double.h"
#include "explorer/saves.h"

namespace explorer {

struct MorvanteVariant : LongDoubleVariant {
  static constexpr const char* kName = "MORVANTE";
  static constexpr const char* kTry = "8640 -0.7835 0.1455 0.008 0.006 320 240 0.75";
  static void save(bool gif, int16_t maxx, int16_t maxy) {
    save_screen(gif ? "MORVANTE.GIF" : "MORVANTE.PCX", gif, maxx, maxy);
  }
};

}  // namespace explorer

int morvante_run(int argc, char** argv);
