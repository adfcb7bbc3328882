// The point and precision of the orbit-step benchmarks.
#pragma once

#include <mpfr.h>

inline constexpr mpfr_prec_t kPrec = 240;
// Inside the main cardioid, so the orbit stays bounded and its values keep all their bits.
inline constexpr const char* kCR =
    "-0.3141592653589793238462643383279502884197169399375105820974944592307816";
inline constexpr const char* kCI =
    "0.4999999999999999999999999999999999999999999999999999999999999999999999";
