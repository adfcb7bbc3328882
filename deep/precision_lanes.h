// FATHOM's pixels at the view's precision P, eight orbits at a time in the lane kernel where the
// CPU has it and there is code for P (lane_kernel.h); otherwise one at a time.
#pragma once

#include <cstdint>

#include "deep/bigfloat.h"
#include "explorer/classify.h"

namespace deep {

inline constexpr int kPrecisionLanes = 8;

// Whether FATHOM's renderer has the orbits at P bits finished from the cycle they close (the
// benchmarks turn it off to compare).
inline bool allow_cycle_finish = true;

// Runs the first `count` (at most kPrecisionLanes) of `orbits` until at least one of them ends
// (without the kernel, the first to its end alone); returns a bit for each that ended. Each
// ends exactly as it would alone. In the kernel, an orbit that comes back to itself bit for bit
// after a multiple of `cycle` steps (0: none looked for) is finished from that cycle.
unsigned run_orbits_at_precision(int count, explorer::Orbit<bigfloat>* const* orbits,
                                 int32_t max_iter, const explorer::Constants<bigfloat>& k,
                                 const explorer::Interrupt* cancel, int32_t cycle = 0);

}  // namespace deep
