// PELSKARO: the long double explorer with the closed-form period-4 test; it saves nothing.
#pragma once

#include "explorer/long_double.h"
#include "period4/period4.h"

namespace explorer {

struct PelskaroVariant : LongDoubleVariant {
  static constexpr const char* kName = "PELSKARO";
  static constexpr const char* kTry = "128 -0.1565201668 1.0322471089 0.032 0.024 320 240 0.75";

  static bool extra_interior(const Real& cR, const Real& cI, int32_t& period) {
    if (out_period_4(cR, cI) != 0) return false;
    period = 4;
    return true;
  }
  // No save: the keys g and p only sound their tones.

  // A complex error met ahead of the scan is left for the scan to meet again, so that the
  // handler runs when the picture has reached that pixel.
  static void worker_begin() { complex_errors::defer_on_this_thread(true); }
  static bool worker_pixel_done() { return !complex_errors::take_deferred(); }
};

}  // namespace explorer

int pelskaro_run(int argc, char** argv);
