/*
 * Judges when a view is too fine for 240-bit values, turns such values into the shortest decimal
 * text that reads back exactly, and advances orbits together in a vector kernel, or one alone
 * where the kernel cannot serve.
 */
#include "multiprec/veldrine.h"

#include <mpfr.h>

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "multiprec/decimal.h"
#include "multiprec/orbit_lanes.h"

namespace explorer {

std::string shortest_text(const mfloat& x) {
  const mpfr_srcptr m = x.get_mpfr();
  // Zero is answered first because -0 == 0 would let the loop below lose the sign.
  if (mpfr_zero_p(m)) return mpfr_signbit(m) ? "-0" : "0";
  std::string text;
  // MPFR's own count for a value of this precision always reads back exactly.
  const size_t most = mpfr_get_str_ndigits(10, mpfr_get_prec(m));
  // Tries one more significant digit each round: 0.5 stops at n = 1, 0.25 at n = 2.
  for (size_t n = 1; n <= most; ++n) {
    text = RoundedText(m, n);
    if (atofm(text.c_str()) == x) break;
  }
  return text;
}

bool VeldrineVariant::beyond_precision(const View<Real>& v, int16_t maxx, int16_t maxy) {
  if (maxx <= 0 || maxy <= 0) return false;
  // The deltas are half extents, so twice a delta over the pixel count is the spacing; the finer
  // axis decides.
  const Real hx = 2 * v.deltaR / maxx, hy = 2 * v.deltaI / maxy;
  const Real h = hy < hx ? hy : hx;
  const Real R = (fabs(v.centerR) < fabs(v.centerI) ? fabs(v.centerI) : fabs(v.centerR)) +
                 (v.deltaR < v.deltaI ? v.deltaI : v.deltaR);
  // About 1.7e-61, that is 1e-68 times 2^24; computed once, on first use.
  static const Real kFalsePeriods = constants().eps1 * 0x1p24;
  return h < kFalsePeriods || h * 0x1p232 < R;
}

unsigned run_orbit_lanes(int count, Orbit<mfloat>* const* orbits, int32_t max_iter,
                         const Constants<mfloat>& k, const Interrupt* cancel) {
  if (!lane_kernel::Available() || !fixed240::IsTwo(k.TWO.get_mpfr())) {
    // Only orbit 0 advances here, so count must be at least 1; the result 1 is its bit.
    run_orbit(*orbits[0], max_iter, k, cancel);
    return 1;
  }
  return run_orbits_in_kernel<fixed240::kPrec>(count, orbits, max_iter, k, cancel,
                                               [](mfloat& x) { return x.kernel_mpfr(); });
}

}  // namespace explorer

int veldrine_run(int argc, char** argv) {
  return explorer::Explorer<explorer::VeldrineVariant>::run(argc, argv);
}
