// The 240-bit kernel eight numbers at a time, in AVX-512 registers: products, squares and sums
// of eight independent pairs, and eight Mandelbrot orbits stepped side by side. Each result
// is the exact one rounded once to nearest with ties to even, so it is MPFR's, bit for bit,
// like fixed240.h's (whose layout the numbers come from and go back to).
//
// In the registers a significand of 240 bits is five limbs of 52 bits (the width of the
// integer fused multiply-add of AVX-512 IFMA), least significant first, the top limb holding
// 32 bits; the exponent and sign are MPFR's. The kernel takes regular numbers only; a lane
// whose result would be zero or leave MPFR's exponent range is declined (its bit is clear in
// the mask an operation returns) and left to the one-number kernel or MPFR.
//
// The instructions are chosen at run time: `Available()` says whether the CPU has them.
#pragma once

#include <mpfr.h>

#include <cstdint>

namespace fixed240::lanes {

inline constexpr int kLanes = 8;
using Mask = uint8_t;  // bit n for lane n
inline constexpr Mask kAll = 0xff;

// Eight numbers, one per lane.
struct Pack {
  alignas(64) uint64_t d[5][kLanes];  // d[k][n]: limb k of lane n's significand
  alignas(64) int64_t e[kLanes];
  Mask negative = 0;
};

// Whether this CPU has AVX-512 F, CD, DQ and IFMA, and the lanes are not turned off.
bool Available();
// Turns the lanes off for the process (or on again where the CPU has them), before any thread
// uses them: for the benchmarks and tests that compare them with one orbit at a time.
void TurnOff(bool off);

// Lane n of p from x, a regular number of 240 bits, or back.
void Set(Pack& p, int n, mpfr_srcptr x);
void Get(const Pack& p, int n, mpfr_ptr x);  // x has 240 bits

// r = a·b, a², a + b in every lane; returns the lanes done. Only for tests.
Mask Multiply(const Pack& a, const Pack& b, Pack& r);
Mask Square(const Pack& a, Pack& r);
Mask Add(const Pack& a, const Pack& b, Pack& r);

// Eight orbits of the explorers' step (tmp = zI·zI; zI = 2·zR·zI + cI; absz = zR·zR + tmp;
// zR = absz − 2·tmp + cR, each operation rounded): z and absz per lane, and c, whose parts may
// also be zero (a zero part is not added, as x + 0 is x).
struct Orbits {
  Pack zR, zI, absz, cR, cI;
  Mask cR_zero = 0, cI_zero = 0;
};

// What Steps did: the steps every active lane took, and the lanes that stopped it.
struct Run {
  int steps;
  Mask escaped;   // absz >= 4 after the last step
  Mask declined;  // the next step is not one the kernel can take: nothing of it was done
};

// Takes up to `steps` steps on the active lanes, all together: stops after a step that
// brings some lane's absz to 4 or more, and before a step the kernel declines for some lane.
Run Steps(Orbits& o, int steps, Mask active);

}  // namespace fixed240::lanes
