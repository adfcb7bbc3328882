// Special points of the Mandelbrot set found by Newton's method at a given precision: the
// nucleus of a component of period p (z_p(c) = 0), a Misiurewicz point of preperiod k and
// period p (z_{k+p}(c) = z_k(c)), and the periods worth trying near a point.
#pragma once

#include <mpfr.h>

#include <vector>

#include "explorer/interrupt.h"

namespace deep {

// From (cR, cI), at their precision, to the nearby point with z_period(c) = 0; false (the
// point unchanged) when Newton's method does not settle within `steps` iterations, or `stop`
// is stopped.
bool find_nucleus(mpfr_ptr cR, mpfr_ptr cI, long period, int steps = 200,
                  const explorer::Interrupt* stop = nullptr);

// From (cR, cI) to the nearby point with z_{preperiod+period}(c) = z_preperiod(c).
bool find_misiurewicz(mpfr_ptr cR, mpfr_ptr cI, long preperiod, long period, int steps = 200);

// The steps n <= most at which the orbit of (cR, cI) comes closer to 0 than ever before: the
// periods of the components whose atom domains hold the point, the largest last.
std::vector<long> atom_periods(mpfr_srcptr cR, mpfr_srcptr cI, long most);

}  // namespace deep
