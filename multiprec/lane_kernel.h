// A kernel of P-bit binary floating point eight numbers at a time, in AVX-512 registers:
// products, squares and sums of eight independent pairs, and eight Mandelbrot orbits stepped
// side by side. Each result is the exact one rounded once to nearest with ties to even, so it
// is MPFR's, bit for bit, for numbers of MPFR's precision P.
//
// In the registers a significand of P bits is L = ceil(P/52) limbs of 52 bits (the width of the
// integer fused multiply-add of AVX-512 IFMA), least significant first, the top limb holding
// P − 52·(L − 1) bits; the exponent and sign are MPFR's. The kernel takes regular numbers only;
// a lane whose result would be zero or leave MPFR's exponent range is declined (its bit is
// clear in the mask an operation returns) and left to the caller.
//
// P is 240 (VELDRINE's numbers) or a multiple of 64 from 128 to 1280 (FATHOM's) but for those
// that are multiples of 52 (`Takes`). The instructions are chosen at run time: `Available()`
// says whether the CPU has them.
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <type_traits>
#include <utility>

namespace lane_kernel {

inline constexpr int kLanes = 8;
using Mask = uint8_t;  // bit n for lane n
inline constexpr Mask kAll = 0xff;

inline constexpr long kMostBits = 1280;

// Whether there is a kernel for P bits: 240, or a multiple of 64 from 128 to kMostBits whose
// top limb is not full (a product's two possible alignments then start in the same limb).
constexpr bool Takes(long P) {
  return (P == 240 || (P % 64 == 0 && P >= 128 && P <= kMostBits)) && P % 52 != 0;
}

template <long P>
inline constexpr int kLimbs = static_cast<int>((P + 51) / 52);

// Eight numbers of P bits, one per lane.
template <long P>
struct Pack {
  alignas(64) uint64_t d[kLimbs<P>][kLanes];  // d[k][n]: limb k of lane n's significand
  alignas(64) int64_t e[kLanes];
  Mask negative = 0;
};

// Whether this CPU has AVX-512 F, CD, DQ and IFMA, and the lanes are not turned off.
bool Available();
// Turns the lanes off for the process (or on again where the CPU has them), before any thread
// uses them: for the benchmarks and tests that compare them with one orbit at a time.
void TurnOff(bool off);

// Lane n of p from x, a regular number of P bits, or back.
template <long P>
void Set(Pack<P>& p, int n, mpfr_srcptr x);
template <long P>
void Get(const Pack<P>& p, int n, mpfr_ptr x);  // x has P bits

// Whether lane n of a and lane m of b hold the same number (their limbs, exponent and sign
// are the same; a number has one form in the lanes), and lane n of `from` copied to lane m.
template <long P>
bool Same(const Pack<P>& a, int n, const Pack<P>& b, int m) {
  if (a.e[n] != b.e[m] || ((a.negative >> n) & 1) != ((b.negative >> m) & 1)) return false;
  for (int k = 0; k < kLimbs<P>; ++k)
    if (a.d[k][n] != b.d[k][m]) return false;
  return true;
}
template <long P>
void Copy(const Pack<P>& from, int n, Pack<P>& to, int m) {
  for (int k = 0; k < kLimbs<P>; ++k) to.d[k][m] = from.d[k][n];
  to.e[m] = from.e[n];
  const Mask bit = static_cast<Mask>(1u << m);
  to.negative =
      static_cast<Mask>(((from.negative >> n) & 1) ? to.negative | bit : to.negative & ~bit);
}

// r = a·b, a², a + b in every lane; returns the lanes done. Only for tests.
template <long P>
Mask Multiply(const Pack<P>& a, const Pack<P>& b, Pack<P>& r);
template <long P>
Mask Square(const Pack<P>& a, Pack<P>& r);
template <long P>
Mask Add(const Pack<P>& a, const Pack<P>& b, Pack<P>& r);

// Eight orbits of the explorers' step (tmp = zI·zI; zI = 2·zR·zI + cI; absz = zR·zR + tmp;
// zR = absz − 2·tmp + cR, each operation rounded): z and absz per lane, and c, whose parts may
// also be zero (a zero part is not added, as x + 0 is x).
template <long P>
struct Orbits {
  Pack<P> zR, zI, absz, cR, cI;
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
template <long P>
Run Steps(Orbits<P>& o, int steps, Mask active);

// f(std::integral_constant<long, P>{}) for the P that Takes takes, so that each has code of
// its own; false for other P.
template <class F>
bool ForPrecision(long P, F f) {
  if (P == 240) return f(std::integral_constant<long, 240>{});
  return [&]<long... N>(std::integer_sequence<long, N...>) {
    bool result = false;
    static_cast<void>(((P == 64 * (N + 2) && Takes(64 * (N + 2)) &&
                        ((result = f(std::integral_constant < long,
                                     Takes(64 * (N + 2)) ? 64 * (N + 2) : 128 > {})),
                         true)) ||
                       ...));
    return result;
  }
  (std::make_integer_sequence<long, kMostBits / 64 - 1>{});
}

}  // namespace lane_kernel
