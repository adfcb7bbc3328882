// The 240-bit kernel eight numbers at a time (lane_kernel.h at 240 bits): products, squares and
// sums of eight independent pairs, and eight Mandelbrot orbits stepped side by side, each
// result MPFR's, bit for bit, like fixed240.h's (whose layout the numbers come from and go
// back to). In the registers a significand is five limbs of 52 bits, the top one holding 32.
#pragma once

#include "multiprec/lane_kernel.h"

namespace fixed240::lanes {

using lane_kernel::Available;
using lane_kernel::kAll;
using lane_kernel::kLanes;
using lane_kernel::Mask;
using lane_kernel::Run;
using lane_kernel::TurnOff;
using Pack = lane_kernel::Pack<240>;
using Orbits = lane_kernel::Orbits<240>;

inline void Set(Pack& p, int n, mpfr_srcptr x) {
  lane_kernel::Set<240>(p, n, x);
}
inline void Get(const Pack& p, int n, mpfr_ptr x) {
  lane_kernel::Get<240>(p, n, x);
}
inline Mask Multiply(const Pack& a, const Pack& b, Pack& r) {
  return lane_kernel::Multiply<240>(a, b, r);
}
inline Mask Square(const Pack& a, Pack& r) {
  return lane_kernel::Square<240>(a, r);
}
inline Mask Add(const Pack& a, const Pack& b, Pack& r) {
  return lane_kernel::Add<240>(a, b, r);
}
inline Run Steps(Orbits& o, int steps, Mask active) {
  return lane_kernel::Steps<240>(o, steps, active);
}

}  // namespace fixed240::lanes
