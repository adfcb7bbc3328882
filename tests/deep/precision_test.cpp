// FATHOM's precision and tolerances for a view, and the special points Newton's method finds.
#include <gtest/gtest.h>

#include <cmath>

#include "deep/fathom.h"
#include "deep/newton.h"

namespace {

using explorer::FathomVariant;

explorer::View<bigfloat> view(const char* cR, const char* cI, const char* dR, const char* dI) {
  auto at = [](const char* t) { return bigfloat::parse(t, 70000); };
  return {at(cR), at(cI), at(dR), at(dI)};
}

struct PrecisionCase {
  const char* cR;
  const char* cI;
  const char* dR;
  const char* dI;
  int16_t maxx, maxy;
  mpfr_prec_t P;
};

// P: the smallest multiple of 64 that is at least 128 and 64 + log2(R/h).
TEST(ViewPrecision, SmallestMultipleOf64AboveTheSpacing) {
  const PrecisionCase cases[] = {
      {"-0.75", "0", "1.5", "1.125", 320, 200, 128},  // R/h = 240
      {"0", "1", "1e-20", "7.5e-21", 640, 480, 192},  // log2(R/h) = 74.8
      // h = 1 and R = 2^64 exactly: 64 + 64 = 128 still; R = 2^64 + 1 needs 192.
      {"18446744073709551615", "0", "1", "1", 2, 2, 128},
      {"18446744073709551616", "0", "1", "1", 2, 2, 192},
      {"-0.75", "0.1", "1e-100", "7.5e-101", 640, 480, 448},
      {"-0.75", "0.1", "1e-300", "7.5e-301", 640, 480, 1088},
      {"0", "1", "1e-10000", "7.5e-10001", 640, 480, 33344},
      // The finer spacing counts: here the vertical one.
      {"0", "1", "1e-20", "1e-30", 640, 480, 192},
  };
  for (const PrecisionCase& c : cases) {
    SCOPED_TRACE(std::string(c.cR) + " " + c.cI + " " + c.dR + " " + c.dI);
    EXPECT_EQ(FathomVariant::precision(view(c.cR, c.cI, c.dR, c.dI), c.maxx, c.maxy), c.P);
  }
}

// eps1 = h·2^-24 and eps = min(2^-30, h·2^64), at P bits.
TEST(ViewPrecision, TolerancesFollowThePixelSpacing) {
  struct Case {
    const char* dR;
    int16_t maxx;
    double log2_h;
  };
  for (const Case& c :
       {Case{"1.5", 320, std::log2(3.0 / 320)}, Case{"1e-20", 640, std::log2(2e-20 / 640)},
        Case{"1e-100", 640, std::log2(2e-100 / 640)}}) {
    SCOPED_TRACE(c.dR);
    const auto v = view("-0.75", "0.1", c.dR, c.dR);
    const auto k = FathomVariant::constants(v, c.maxx, c.maxx);
    const mpfr_prec_t P = FathomVariant::precision(v, c.maxx, c.maxx);
    EXPECT_EQ(k.eps1.precision(), P);
    EXPECT_EQ(k.ONE.precision(), P);
    EXPECT_NEAR(std::log2(mpfr_get_d(k.eps1.get_mpfr(), MPFR_RNDN)), c.log2_h - 24, 1e-9);
    const double eps = mpfr_get_d(k.eps.get_mpfr(), MPFR_RNDN);
    EXPECT_NEAR(std::log2(eps), std::min(-30.0, c.log2_h + 64), 1e-9);
  }
}

TEST(ViewPrecision, SettledViewsAreTheTextsRoundedOnceAtP) {
  const char* text = "0.1000000000000000000000000000000000000000000000000000000000000000001";
  const auto wide = view(text, "0", "1e-30", "1e-30");
  const auto v = FathomVariant::settle(wide, 640, 480);
  const mpfr_prec_t P = FathomVariant::precision(wide, 640, 480);
  EXPECT_EQ(v.centerR.precision(), P);
  EXPECT_TRUE(v.centerR == bigfloat::parse(text, P));
}

// Newton's method from a nearby point: the nucleus of a period-3 and a period-4 component, and
// the Misiurewicz point c = i (preperiod 2, period 2: 0, i, −1 + i, −i, −1 + i, ...).
TEST(Newton, FindsKnownNucleiAndMisiurewiczPoints) {
  struct Case {
    const char* startR;
    const char* startI;
    long preperiod, period;
    const char* wantR;
    const char* wantI;
  };
  const Case cases[] = {
      {"-1.75", "0", 0, 3, "-1.754877666246692760049508896358528691894606617772793143989283970646",
       "0"},
      {"-0.1565", "1.0322", 0, 4, "-0.1565201668337550", "1.032247108922831"},
      {"0.01", "1.01", 2, 2, "0", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantR);
    mpfr_t r, i, d;
    mpfr_inits2(256, r, i, d, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(r, c.startR, 10, MPFR_RNDN);
    mpfr_set_str(i, c.startI, 10, MPFR_RNDN);
    ASSERT_TRUE(c.preperiod == 0 ? deep::find_nucleus(r, i, c.period)
                                 : deep::find_misiurewicz(r, i, c.preperiod, c.period));
    // As many digits as the known value gives.
    const double digits = static_cast<double>(std::string(c.wantR).size()) - 4;
    mpfr_set_str(d, c.wantR, 10, MPFR_RNDN);
    mpfr_sub(d, d, r, MPFR_RNDN);
    EXPECT_LT(std::fabs(mpfr_get_d(d, MPFR_RNDN)), std::pow(10.0, -std::min(digits, 60.0)));
    mpfr_set_str(d, c.wantI, 10, MPFR_RNDN);
    mpfr_sub(d, d, i, MPFR_RNDN);
    EXPECT_LT(std::fabs(mpfr_get_d(d, MPFR_RNDN)), std::pow(10.0, -std::min(digits, 60.0)));
    mpfr_clears(r, i, d, static_cast<mpfr_ptr>(nullptr));
  }
}

// The atom domains around a point near i: the periods of the nearby minibrots grow as the
// point comes closer to i.
TEST(Newton, AtomPeriodsLeadToNearbyNuclei) {
  mpfr_t r, i;
  mpfr_inits2(512, r, i, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_str(r, "1e-31", 10, MPFR_RNDN);
  mpfr_set_str(i, "1.0000000000000000000000000000001", 10, MPFR_RNDN);
  const std::vector<long> periods = deep::atom_periods(r, i, 20000);
  ASSERT_FALSE(periods.empty());
  EXPECT_EQ(periods.back(), 79);
  ASSERT_TRUE(deep::find_nucleus(r, i, periods.back()));
  EXPECT_LT(std::fabs(mpfr_get_d(r, MPFR_RNDN) - 5.66e-30), 0.01e-30);
  mpfr_clears(r, i, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace

namespace {

// The in-place orbit step gives the expression's numbers bit for bit, at several precisions.
TEST(BigfloatStep, InPlaceIsTheExpressionBitForBit) {
  gmp_randstate_t random;
  gmp_randinit_default(random);
  gmp_randseed_ui(random, 7);
  for (const mpfr_prec_t P : {mpfr_prec_t{128}, mpfr_prec_t{448}, mpfr_prec_t{3392}}) {
    auto number = [&](double scale) {
      bigfloat x(0.0L, P);
      mpfr_urandomb(x.raw(), random);
      return (x - bigfloat(0.5L, P)) * scale;
    };
    const bigfloat TWO(2.0L, P);
    for (int n = 0; n < 200; ++n) {
      const bigfloat cR = number(4), cI = number(4);
      bigfloat zR = number(4), zI = number(4), absz(0.0L, P);
      bigfloat eR = zR, eI = zI, eabs = absz;
      for (int step = 0; step < 20; ++step) {
        ASSERT_TRUE(orbit_step_in_place(zR, zI, absz, cR, cI, TWO));
        explorer::orbit_step_expression(eR, eI, eabs, cR, cI, TWO);
        ASSERT_TRUE(zR == eR && zI == eI && absz == eabs) << P << " " << n << " " << step;
        if (!(eabs < bigfloat(1e30L))) break;
      }
    }
  }
  gmp_randclear(random);
}

}  // namespace
