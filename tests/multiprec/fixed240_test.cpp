// The 240-bit kernel against MPFR on crafted and random operands, and the fused orbit step
// against MPFR's in-place calls along deep-zoom orbits.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "multiprec/fixed240.h"
#include "multiprec/mfloat.h"
#include "tests/support/kernel_oracle.h"

namespace {

using fixed240::Limb;
using kernel_oracle::Number;

constexpr Limb kOnes = ~Limb{0};
constexpr Limb kLow = ~Limb{0} << 16;  // the lowest limb's 48 significant bits
constexpr Limb kTop = Limb{1} << 63;

// Significands, lowest limb first; the top bit is set and the lowest 16 bits cleared when
// the number is made.
using Significand = std::array<Limb, 4>;
const Significand kPatterns[] = {
    {0, 0, 0, kTop},                     // a power of two
    {1ull << 16, 0, 0, kTop},            // and its last bit
    {kOnes, kOnes, kOnes, kOnes},        // all ones
    {kOnes << 17, kOnes, kOnes, kOnes},  // all ones but the last
    {0x5555555555550000, 0x5555555555555555, 0x5555555555555555, 0xd555555555555555},
    {0, 0, kOnes, kOnes},  // the top half
    {0x0123456789ab0000, 0xfedcba9876543210, 0x0f1e2d3c4b5a6978, 0x8796a5b4c3d2e1f0},
    {0x8000000000000000, 0, 0, kTop},  // the half-way bit
};

// ±0.d × 2^e.
void Make(mpfr_ptr x, const Significand& d, mpfr_exp_t e, bool negative) {
  mpfr_set_ui(x, 1, MPFR_RNDN);  // any regular value: the fields are set below
  x->_mpfr_d[0] = d[0] & kLow;
  x->_mpfr_d[1] = d[1];
  x->_mpfr_d[2] = d[2];
  x->_mpfr_d[3] = d[3] | kTop;
  x->_mpfr_exp = e;
  x->_mpfr_sign = negative ? -1 : 1;
}

std::string Show(mpfr_srcptr x) {
  char* text = nullptr;
  mpfr_asprintf(&text, "%Ra", x);
  std::string s = text;
  mpfr_free_str(text);
  return s;
}

const long kIntegers[] = {1, -1, 2, 3, -3, 5, 7, 10, 255, -1000, 1L << 31, LONG_MAX, LONG_MIN, 0};
const double kDoubles[] = {0.5,
                           1.5,
                           -3.0,
                           0.1,
                           1e300,
                           1e-300,
                           4.9e-324,
                           DBL_MAX,
                           -0.75,
                           0.0,
                           -0.0,
                           HUGE_VAL,
                           std::numeric_limits<double>::quiet_NaN()};

// Runs the checker on every operation and keeps the first few differences with their operands.
struct Comparison {
  std::vector<std::string> failures;
  std::string operands;
  kernel_oracle::Checker<std::function<void(const std::string&)>> check{
      [this](const std::string& what) {
        if (failures.size() < 8) failures.push_back(what + " for " + operands);
      }};

  void All(mpfr_srcptr a, mpfr_srcptr b, mpfr_srcptr c, long n, double d) {
    operands = "a=" + Show(a) + " b=" + Show(b) + " c=" + Show(c) + " n=" + std::to_string(n) +
               " d=" + std::to_string(d);
    check.All(a, b, c, n, d);
  }
  void Expect() const {
    for (const auto& f : failures) ADD_FAILURE() << f;
    EXPECT_GT(check.compared(), 0u);
  }
};

TEST(Fixed240, KeepsMpfrsDefaultExponentRange) {
  // The kernel writes exponents of this range; a narrower MPFR range would need its overflow.
  EXPECT_LE(mpfr_get_emin(), fixed240::kMinExp);
  EXPECT_GE(mpfr_get_emax(), fixed240::kMaxExp);
}

// Every pattern with every pattern, at exponents near each other, at the ends of the range
// and in between, with both signs.
TEST(Fixed240, CraftedOperandsMatchMpfr) {
  const mpfr_exp_t exponents[] = {0,
                                  1,
                                  -1,
                                  2,
                                  -240,
                                  1L << 29,
                                  -(1L << 29),
                                  fixed240::kMaxExp,
                                  fixed240::kMaxExp - 1,
                                  fixed240::kMinExp,
                                  fixed240::kMinExp + 1};
  Comparison run;
  Number a, b, c;
  size_t k = 0;
  for (const auto& pa : kPatterns)
    for (const auto& pb : kPatterns)
      for (const mpfr_exp_t ea : exponents)
        for (const mpfr_exp_t eb : {ea, ea - 1, ea + 1, mpfr_exp_t{0}, mpfr_exp_t{-5}})
          for (const int signs : {0, 1, 2, 3}) {
            if (eb < fixed240::kMinExp || eb > fixed240::kMaxExp) continue;
            Make(a.get(), pa, ea, signs & 1);
            Make(b.get(), pb, eb, signs & 2);
            Make(c.get(), pb, eb - 3, false);
            ++k;
            run.All(a.get(), b.get(), c.get(), kIntegers[k % std::size(kIntegers)],
                    kDoubles[k % std::size(kDoubles)]);
          }
  run.Expect();
}

// Sums and differences at every exponent difference 0..300, where the smaller operand
// moves through the larger one's limbs, past its last bit and out of reach.
TEST(Fixed240, EveryExponentDifference) {
  Comparison run;
  Number a, b;
  for (mpfr_exp_t d = 0; d <= 300; ++d)
    for (const auto& pa : kPatterns)
      for (const auto& pb : kPatterns)
        for (const bool negative : {false, true}) {
          Make(a.get(), pa, 3, false);
          Make(b.get(), pb, 3 - d, negative);
          run.All(a.get(), b.get(), b.get(), 3, 1.5);
        }
  run.Expect();
}

// Equal exponents: differences that cancel to zero (whose sign MPFR gives) and to one bit,
// and zeros of both signs as operands, which mfloat leaves to MPFR.
TEST(Fixed240, CancellationAndSignedZeros) {
  Comparison run;
  Number a, b, zero, negative_zero;
  mpfr_set_zero(zero.get(), 1);
  mpfr_set_zero(negative_zero.get(), -1);
  for (const auto& p : kPatterns)
    for (int bit = 16; bit < 255; ++bit) {
      Make(a.get(), p, 7, false);
      Significand q = p;
      q[bit / 64] ^= Limb{1} << (bit % 64);  // differs in one bit below the top one
      Make(b.get(), q, 7, false);
      run.All(a.get(), b.get(), a.get(), 2, 0.5);
      run.All(a.get(), a.get(), a.get(), -2, -0.5);  // a - a = +0
      mpfr_neg(b.get(), a.get(), MPFR_RNDN);
      run.All(a.get(), b.get(), b.get(), 1, 1.0);  // a + -a = +0
      run.All(a.get(), zero.get(), negative_zero.get(), 3, 3.0);
      run.All(negative_zero.get(), a.get(), zero.get(), 3, 3.0);
    }
  // a - a is +0, never -0, and the sum of two negative zeros is -0.
  Make(a.get(), kPatterns[6], 0, true);
  const mfloat x = mfloat::from_mpfr(a.get());
  EXPECT_FALSE(mpfr_signbit((x - x).get_mpfr()));
  const mfloat nz = mfloat::from_mpfr(negative_zero.get());
  EXPECT_TRUE(mpfr_zero_p((nz + nz).get_mpfr()) && mpfr_signbit((nz + nz).get_mpfr()));
  run.Expect();
}

// Sums exactly half-way between two numbers, rounding to the even one both ways, and sums
// that carry up to the next power of two.
TEST(Fixed240, TiesAndCarriesToThePowerOfTwo) {
  struct Case {
    const char* name;
    Significand a;
    mpfr_exp_t b_exponent;  // b = 2^(b_exponent - 1), added to a = 0.a × 2
    int direction;          // of the rounding: -1 down, 0 exact, +1 up
  };
  const Case cases[] = {
      {"even, tie stays", {0, 0, 0, kTop}, 1 - 240, -1},
      {"odd, tie goes up", {1ull << 16, 0, 0, kTop}, 1 - 240, 1},
      {"all ones, tie goes up to 2", {kOnes, kOnes, kOnes, kOnes}, 1 - 240, 1},
      {"all ones and a last bit: exactly 2", {kOnes, kOnes, kOnes, kOnes}, 2 - 240, 0},
      {"all ones, below half stays", {kOnes, kOnes, kOnes, kOnes}, -240, -1},
  };
  Comparison run;
  Number a, b, sum;
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    Make(a.get(), t.a, 1, false);
    mpfr_set_ui_2exp(b.get(), 1, t.b_exponent - 1, MPFR_RNDN);
    // The case is what it says: MPFR rounds that way.
    const int ternary = mpfr_add(sum.get(), a.get(), b.get(), MPFR_RNDN);
    EXPECT_EQ((ternary > 0) - (ternary < 0), t.direction);
    run.All(a.get(), b.get(), b.get(), 3, 0.75);
    mpfr_neg(b.get(), b.get(), MPFR_RNDN);
    run.All(a.get(), b.get(), b.get(), -3, -0.75);
  }
  // A sum that carries into a new leading bit, whose bit shifted out makes a tie that only
  // the bits of b below the window break: (2^240 - 3)·2^-240 + (2^239 + 1)·2^-256 rounds up.
  Make(a.get(), {kOnes ^ (Limb{1} << 17), kOnes, kOnes, kOnes}, 0, false);
  Make(b.get(), {Limb{1} << 16, 0, 0, kTop}, -16, false);
  EXPECT_GT(mpfr_add(sum.get(), a.get(), b.get(), MPFR_RNDN), 0) << "MPFR rounds it up";
  run.All(a.get(), b.get(), b.get(), 1, 1.0);
  run.Expect();
}

// Random significands and exponents; the small integers make exact ties in products often.
TEST(Fixed240, RandomOperandsMatchMpfr) {
  std::mt19937_64 random(240);
  auto significand = [&] { return Significand{random(), random(), random(), random()}; };
  Comparison run;
  Number a, b, c;
  for (int k = 0; k < 20000; ++k) {
    const mpfr_exp_t ea = static_cast<mpfr_exp_t>(random() % 9) - 4;
    const mpfr_exp_t eb = ea - static_cast<mpfr_exp_t>(random() % (k % 4 == 0 ? 300 : 4));
    Make(a.get(), significand(), ea, random() & 1);
    Make(b.get(), significand(), eb, random() & 1);
    Make(c.get(), significand(), -2, random() & 1);
    const long n = k % 2 ? static_cast<long>(random() % 17) - 8 : static_cast<long>(random());
    const double d = std::ldexp(static_cast<double>(random() >> 11), -52 + (k % 7));
    run.All(a.get(), b.get(), c.get(), n, d);
  }
  run.Expect();
}

// Limb 4 of the sum of the limb products a[i]·b[j] with i + j >= 3, taken modulo 2^64: the
// products below are at most a few units of it, so the low bits of this limb tell how close
// a product comes to a change of its rounding bit.
Limb UpperColumnsLimb4(const Significand& a, const Significand& b) {
  unsigned __int128 column3 = 0;
  for (int i = 0; i <= 3; ++i) column3 += static_cast<unsigned __int128>(a[i]) * b[3 - i];
  Limb limb4 = static_cast<Limb>(column3 >> 64);
  for (int i = 1; i <= 3; ++i)
    limb4 += static_cast<Limb>(static_cast<unsigned __int128>(a[i]) * b[4 - i]);
  return limb4;
}

// Products and squares whose upper limb products alone come within a few units of a carry
// into the bits that decide the rounding (or leave them all 0), found among random
// significands whose lower limbs are often all ones, so that the products below carry most.
TEST(Fixed240, ProductsNearTheirRoundingDecisionMatchMpfr) {
  std::mt19937_64 random(16);
  auto limb = [&](int i) { return i < 3 && random() % 2 ? kOnes : random(); };
  auto significand = [&] {
    Significand d{limb(0), limb(1), limb(2), random() | kTop};
    d[0] &= kLow;
    return d;
  };
  auto near = [](Limb limb4) {
    const Limb v = limb4 & 0x3fff;
    return v < 8 || v > 0x3fff - 24;
  };
  Comparison run;
  Number a, b;
  int products = 0, squares = 0;
  for (int k = 0; k < 2000000 && (products < 500 || squares < 500); ++k) {
    const Significand x = significand(), y = significand();
    if (products < 500 && near(UpperColumnsLimb4(x, y))) {
      ++products;
      Make(a.get(), x, 1 - k % 3, k % 2);
      Make(b.get(), y, 1, false);
      run.check.Kernel("a * b", fixed240::Mul, mpfr_mul, a.get(), b.get());
    }
    if (squares < 500 && near(UpperColumnsLimb4(x, x))) {
      ++squares;
      Make(a.get(), x, 1 - k % 3, k % 2);
      run.check.Kernel("sqr(a)", fixed240::Sqr, mpfr_sqr, a.get());
      run.check.Kernel("a * a", fixed240::Mul, mpfr_mul, a.get(), a.get());
    }
  }
  EXPECT_EQ(products, 500);
  EXPECT_EQ(squares, 500);
  run.Expect();
}

// Numbers of other precisions, alone or with a 240-bit one, are MPFR's: the result has the
// left operand's precision and MPFR's value.
TEST(Fixed240, OtherPrecisionsStayMpfrs) {
  SETMANTISSAWORDS(7);
  const mfloat narrow = atofm("0.3141592653589793238462643383279502884197");
  SETMANTISSAWORDS(15);
  const mfloat wide = atofm("-0.2718281828459045235360287471352662497757247093699959574966");
  struct Case {
    const char* name;
    mfloat got;
    int (*mpfr)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
    const mfloat& a;
    const mfloat& b;
  };
  const Case cases[] = {
      {"narrow + narrow", narrow + narrow, mpfr_add, narrow, narrow},
      {"narrow * wide", narrow * wide, mpfr_mul, narrow, wide},
      {"wide - narrow", wide - narrow, mpfr_sub, wide, narrow},
      {"wide * narrow", wide * narrow, mpfr_mul, wide, narrow},
  };
  for (const Case& c : cases) {
    mpfr_t expected;
    mpfr_init2(expected, mpfr_get_prec(c.a.get_mpfr()));
    c.mpfr(expected, c.a.get_mpfr(), c.b.get_mpfr(), MPFR_RNDN);
    EXPECT_TRUE(kernel_oracle::SameNumber(c.got.get_mpfr(), expected)) << c.name;
    mpfr_clear(expected);
  }
  EXPECT_EQ(mpfr_get_prec((narrow * 3).get_mpfr()), 112);
  EXPECT_EQ(narrow < wide, mpfr_less_p(narrow.get_mpfr(), wide.get_mpfr()) != 0);
}

// Deep-zoom orbits through the fused step and through MPFR in place: the same at every step.
TEST(Fixed240, OrbitStepsMatchMpfrInPlace) {
  struct Point {
    const char* re;
    const char* im;
  };
  const Point points[] = {
      {"-0.743643887037158704752191506114774000000000000000000000000001",
       "0.131825904205311970493132056385139000000000000000000000000001"},
      {"-1.768778833000000000000000000000000000000000000000000000000000001",
       "-0.001738996000000000000000000000000000000000000000000000000000001"},
      {"0.2500000000000000000000000001", "0.0000000000000000000000000000000001"},
      {"-0.1010963638456221", "0.9562865108091415"},
      {"-0.75", "0.0000000000000000000000000000000000000000000000001"},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.re);
    Number TWO, cR, cI, zR, zI, tmp, absz, t;
    mpfr_set_ui(TWO.get(), 2, MPFR_RNDN);
    mpfr_set_zero(absz.get(), 1);
    mpfr_set_str(cR.get(), p.re, 10, MPFR_RNDN);
    mpfr_set_str(cI.get(), p.im, 10, MPFR_RNDN);
    mpfr_set(zR.get(), cR.get(), MPFR_RNDN);
    mpfr_set(zI.get(), cI.get(), MPFR_RNDN);
    mfloat kzR = mfloat::from_mpfr(cR.get()), kzI = mfloat::from_mpfr(cI.get()), kabsz;
    const mfloat kcR = mfloat::from_mpfr(cR.get()), kcI = mfloat::from_mpfr(cI.get()), kTWO(2.0f);
    int steps = 0;
    for (; steps < 5000 && mpfr_cmp_ui(absz.get(), 4) < 0; ++steps) {
      ASSERT_TRUE(orbit_step_240(kzR, kzI, kabsz, kcR, kcI, kTWO)) << "step " << steps;
      mpfr_mul(tmp.get(), zI.get(), zI.get(), MPFR_RNDN);
      mpfr_mul(t.get(), TWO.get(), zR.get(), MPFR_RNDN);
      mpfr_mul(t.get(), t.get(), zI.get(), MPFR_RNDN);
      mpfr_add(zI.get(), t.get(), cI.get(), MPFR_RNDN);
      mpfr_mul(absz.get(), zR.get(), zR.get(), MPFR_RNDN);
      mpfr_add(absz.get(), absz.get(), tmp.get(), MPFR_RNDN);
      mpfr_mul(t.get(), TWO.get(), tmp.get(), MPFR_RNDN);
      mpfr_sub(t.get(), absz.get(), t.get(), MPFR_RNDN);
      mpfr_add(zR.get(), t.get(), cR.get(), MPFR_RNDN);
      ASSERT_TRUE(kernel_oracle::SameNumber(kzR.get_mpfr(), zR.get()) &&
                  kernel_oracle::SameNumber(kzI.get_mpfr(), zI.get()) &&
                  kernel_oracle::SameNumber(kabsz.get_mpfr(), absz.get()))
          << "step " << steps;
    }
    EXPECT_GT(steps, 20);
  }
}

}  // namespace
