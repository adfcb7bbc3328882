// FloatExp read off an MPFR number's limbs: the 53-bit rounding mpfr_get_d_2exp makes, and the
// double mpfr_get_d makes, for every precision and at the edges of rounding and of double's
// range.
#include "deep/floatexp.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <iterator>
#include <random>

namespace {

using deep::FloatExp;

// x's significand 0.1…, with `bits` the bits after the leading one from the top (the rest 0 but
// for `last`, the precision's last bit), exponent e and sign.
void Set(mpfr_ptr x, uint64_t bits, bool last, mpfr_exp_t e, int sign) {
  const mpfr_prec_t P = mpfr_get_prec(x);
  mpfr_set_ui_2exp(x, (bits >> 1) | (uint64_t{1} << 63), -64, MPFR_RNDN);  // exact at P >= 64
  if (last) mpfr_nextabove(x);
  mpfr_set_exp(x, e);
  if (sign < 0) mpfr_neg(x, x, MPFR_RNDN);
  ASSERT_EQ(mpfr_get_prec(x), P);
}

void ExpectMpfrs(mpfr_srcptr x) {
  long e;
  const double m = mpfr_get_d_2exp(&e, x, MPFR_RNDN);
  const FloatExp f = FloatExp::of(x);
  EXPECT_EQ(f.exponent(), e);
  EXPECT_EQ(ldexp(f, -static_cast<int>(f.exponent())).to_double(), m);
  const double d = FloatExp::nearest_double(x, f), expected = mpfr_get_d(x, MPFR_RNDN);
  EXPECT_TRUE(d == expected && std::signbit(d) == std::signbit(expected)) << d << " " << expected;
}

TEST(FloatExp, OfAnMpfrNumberIsMpfrsRounding) {
  // The bits after the leading one: 52 of them kept, then the rounding bit and below.
  const uint64_t kTie = uint64_t{1} << 11, kOdd = uint64_t{1} << 12;
  const uint64_t patterns[] = {0, kTie, kTie | kOdd, kTie | 1, kTie - 1, ~uint64_t{0}, kOdd};
  const mpfr_exp_t exponents[] = {1,     0,     -3,    3,     -1019, -1020, -1021, -1022, -1023,
                                  -1060, -1074, -1075, -1200, 1023,  1024,  1025,  5000,  -5000};
  std::mt19937_64 random(25);
  for (const mpfr_prec_t P : {64, 100, 128, 448, 1088}) {
    mpfr_t x;
    mpfr_init2(x, P);
    for (const uint64_t bits : patterns)
      for (const bool last : {false, true})
        for (const mpfr_exp_t e : exponents)
          for (const int sign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << P << " bits " << bits << " last " << last << " e "
                                            << e << " sign " << sign);
            Set(x, bits, last, e, sign);
            ExpectMpfrs(x);
          }
    gmp_randstate_t state;
    gmp_randinit_default(state);
    gmp_randseed_ui(state, static_cast<unsigned long>(P));
    for (int n = 0; n < 3000; ++n) {
      mpfr_urandomb(x, state);
      if (mpfr_zero_p(x)) continue;
      mpfr_set_exp(x, exponents[random() % std::size(exponents)]);
      if (random() % 2 != 0) mpfr_neg(x, x, MPFR_RNDN);
      ExpectMpfrs(x);
    }
    gmp_randclear(state);
    mpfr_clear(x);
  }
}

}  // namespace
