/*
 * Advances a group of orbits that share one precision: in the lane kernel when it can run,
 * otherwise the first orbit alone.
 */
#include "deep/precision_lanes.h"

#include "deep/fathom.h"
#include "multiprec/orbit_lanes.h"

namespace deep {

unsigned run_orbits_at_precision(int count, explorer::Orbit<bigfloat>* const* orbits,
                                 int32_t max_iter, const explorer::Constants<bigfloat>& k,
                                 const explorer::Interrupt* cancel, int32_t cycle) {
  const long P = k.TWO.precision();
  unsigned ended = 0;
  // The lambda turns the run-time P into a compile-time kernel size; it is tried only when k.TWO
  // equals exactly 2.
  const bool in_kernel =
      lane_kernel::Available() && mpfr_cmp_ui(k.TWO.get_mpfr(), 2) == 0 &&
      lane_kernel::ForPrecision(P, [&](auto precision) {
        ended = explorer::run_orbits_in_kernel<precision.value>(
            count, orbits, max_iter, k, cancel, [](bigfloat& x) { return x.raw(); }, cycle);
        return true;
      });
  if (in_kernel) return ended;
  explorer::run_orbit(*orbits[0], max_iter, k, cancel);
  // Bit 0 stands for orbits[0].
  return 1;
}

}  // namespace deep
