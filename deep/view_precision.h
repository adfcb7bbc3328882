// What FATHOM's view asks of its numbers: the finer pixel spacing h, the largest coordinate R,
// and the precision P, the smallest multiple of 64 that is at least 128 and at least
// 64 + log2(R/h), so that neighbouring pixels stay 2^64 units in the last place apart.
#pragma once

#include <mpfr.h>

#include <cstdint>

#include "deep/bigfloat.h"
#include "explorer/view.h"

namespace deep {

constexpr mpfr_prec_t kMinPrecision = 128;
// The deepest views: a pixel spacing of 2^-65472 of the largest coordinate, about 1e-19700 at
// coordinates near 1.
constexpr mpfr_prec_t kMaxPrecision = 65536;

// P for the view; the precision above kMaxPrecision when the view needs more.
mpfr_prec_t view_precision(const explorer::View<bigfloat>& v, int16_t maxx, int16_t maxy);

// h = min(2·x_delta/maxx, 2·y_delta/maxy) rounded at `prec` bits (a size of 0 or less takes
// no part; with neither, x_delta).
bigfloat pixel_spacing(const explorer::View<bigfloat>& v, int16_t maxx, int16_t maxy,
                       mpfr_prec_t prec);

}  // namespace deep
