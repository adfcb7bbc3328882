#include "deep/view_precision.h"

#include <algorithm>

namespace deep {

namespace {

// The bits that hold a + b exactly (a, b regular or 0).
mpfr_prec_t exact_sum_bits(mpfr_srcptr a, mpfr_srcptr b) {
  if (!mpfr_regular_p(a)) return mpfr_get_prec(b);
  if (!mpfr_regular_p(b)) return mpfr_get_prec(a);
  const long top = std::max(mpfr_get_exp(a), mpfr_get_exp(b));
  const long bottom =
      std::min(mpfr_get_exp(a) - mpfr_get_prec(a), mpfr_get_exp(b) - mpfr_get_prec(b));
  return static_cast<mpfr_prec_t>(top - bottom + 2);
}

}  // namespace

mpfr_prec_t view_precision(const explorer::View<bigfloat>& v, int16_t maxx, int16_t maxy) {
  // h = 2·d/n for the finer of the two spacings: 2·deltaR·maxy against 2·deltaI·maxx.
  const bool x_ok = maxx > 0 && v.deltaR > bigfloat(0);
  const bool y_ok = maxy > 0 && v.deltaI > bigfloat(0);
  if (!x_ok && !y_ok) return kMinPrecision;
  bool use_x = x_ok;
  if (x_ok && y_ok) {
    const mpfr_prec_t bits = std::max(v.deltaR.precision(), v.deltaI.precision()) + 16;
    use_x = bigfloat(v.deltaR.get_mpfr(), bits) * static_cast<long>(maxy) <=
            bigfloat(v.deltaI.get_mpfr(), bits) * static_cast<long>(maxx);
  }
  const bigfloat& d = use_x ? v.deltaR : v.deltaI;
  const long n = use_x ? maxx : maxy;
  // R = max(|x_center|, |y_center|) + max(x_delta, y_delta), exactly.
  const bigfloat& c = fabs(v.centerR) < fabs(v.centerI) ? v.centerI : v.centerR;
  const bigfloat& e = v.deltaR < v.deltaI ? v.deltaI : v.deltaR;
  mpfr_t R;
  mpfr_init2(R, exact_sum_bits(c.get_mpfr(), e.get_mpfr()) + 16);
  mpfr_abs(R, c.get_mpfr(), MPFR_RNDN);
  mpfr_add(R, R, e.get_mpfr(), MPFR_RNDN);
  mpfr_mul_si(R, R, n, MPFR_RNDN);  // exact: 16 bits spare
  // The smallest P with h·2^(P−64) >= R, that is d·2^(P−63) >= R·n.
  mpfr_prec_t P = kMinPrecision;
  if (mpfr_regular_p(R) && mpfr_regular_p(d.get_mpfr())) {
    const long gap = mpfr_get_exp(R) - mpfr_get_exp(d.get_mpfr());
    // Start just below the answer: d·2^(P−63) < R·n while P − 63 < gap − 1.
    P = std::max<mpfr_prec_t>(kMinPrecision, (gap - 2 + 63) / 64 * 64);
    mpfr_t scaled;
    mpfr_init2(scaled, d.precision());
    for (;; P += 64) {
      mpfr_mul_2si(scaled, d.get_mpfr(), P - 63, MPFR_RNDN);
      if (mpfr_cmp(scaled, R) >= 0 || P > kMaxPrecision) break;
    }
    mpfr_clear(scaled);
  }
  mpfr_clear(R);
  return P;
}

bigfloat pixel_spacing(const explorer::View<bigfloat>& v, int16_t maxx, int16_t maxy,
                       mpfr_prec_t prec) {
  const bool x_ok = maxx > 0, y_ok = maxy > 0;
  const bigfloat hx = x_ok ? bigfloat(v.deltaR.get_mpfr(), prec) * 2 / maxx : v.deltaR;
  const bigfloat hy = y_ok ? bigfloat(v.deltaI.get_mpfr(), prec) * 2 / maxy : v.deltaR;
  if (!y_ok) return hx.rounded(prec);
  if (!x_ok) return hy.rounded(prec);
  return (hy < hx ? hy : hx).rounded(prec);
}

}  // namespace deep
