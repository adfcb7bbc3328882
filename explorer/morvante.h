// MORVANTE: the explorer in 80-bit extended precision, the reference variant of the engine.
#pragma once

#include "explorer/long_double.h"
#include "explorer/saves.h"

namespace explorer {

struct MorvanteVariant : LongDoubleVariant {
  static constexpr const char* kName = "MORVANTE";
  static constexpr const char* kTry = "8640 -0.7835 0.1455 0.008 0.006 320 240 0.75";
  static const char* save(bool gif, int16_t maxx, int16_t maxy) {
    const char* const file = gif ? "MORVANTE.GIF" : "MORVANTE.PCX";
    save_screen(file, gif, maxx, maxy);
    return file;
  }
};

}  // namespace explorer

int morvante_run(int argc, char** argv);
