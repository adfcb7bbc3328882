// The whole-limb kernel against MPFR, bit for bit: sums, differences and products of crafted
// and random significands at every exponent difference that changes the path, at precisions of
// 1 to 20 limbs; the orbit steps and the reference orbits made in it.
#include "deep/whole_limbs.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "deep/bigfloat.h"
#include "deep/reference.h"
#include "tests/support/mpfr_orbit_step.h"

namespace {

using whole_limbs::Limb;

// Significands that reach the corners: a power of two, all ones, the top and bottom bits,
// random bits in the top half only (their products round at a tie or near one), sparse bits,
// and random ones.
enum class Pattern { kPowerOfTwo, kAllOnes, kEnds, kTopHalf, kSparse, kRandom };
constexpr Pattern kPatterns[] = {Pattern::kPowerOfTwo, Pattern::kAllOnes, Pattern::kEnds,
                                 Pattern::kTopHalf,    Pattern::kSparse,  Pattern::kRandom};

class Numbers {
 public:
  explicit Numbers(mp_size_t n) : n_(n) {}
  ~Numbers() {
    for (mpfr_ptr x : made_) {
      mpfr_clear(x);
      delete x;
    }
  }
  Numbers(const Numbers&) = delete;
  Numbers& operator=(const Numbers&) = delete;

  mpfr_ptr make(Pattern p, mpfr_exp_t e, int sign) {
    mpfr_ptr x = new __mpfr_struct;
    mpfr_init2(x, 64 * n_);
    made_.push_back(x);
    std::vector<Limb> d(static_cast<size_t>(n_), 0);
    const size_t top = d.size() - 1;
    switch (p) {
      case Pattern::kPowerOfTwo:
        break;
      case Pattern::kAllOnes:
        for (Limb& l : d) l = ~Limb{0};
        break;
      case Pattern::kEnds:
        d[0] = 1;
        break;
      case Pattern::kTopHalf:
        for (size_t k = d.size() / 2; k < d.size(); ++k) d[k] = random_();
        break;
      case Pattern::kSparse:
        for (int k = 0; k < 3; ++k) {
          const uint64_t bit = random_() % (64 * d.size());
          d[bit / 64] |= Limb{1} << (bit % 64);
        }
        break;
      case Pattern::kRandom:
        for (Limb& l : d) l = random_();
        break;
    }
    d[top] |= whole_limbs::kTop;
    std::copy(d.begin(), d.end(), x->_mpfr_d);
    x->_mpfr_exp = e;
    x->_mpfr_sign = sign;
    return x;
  }

  uint64_t random() { return random_(); }

 private:
  mp_size_t n_;
  std::mt19937_64 random_{25};
  std::vector<mpfr_ptr> made_;
};

// The kernel's result is MPFR's: the same limbs, exponent and sign; where the kernel declines,
// the result is zero.
void ExpectMpfrs(bool taken, const whole_limbs::Result& r, mpfr_srcptr mpfr, mp_size_t n,
                 const char* what) {
  if (!taken) {
    EXPECT_TRUE(mpfr_zero_p(mpfr)) << what;
    return;
  }
  ASSERT_TRUE(mpfr_regular_p(mpfr)) << what;
  EXPECT_EQ(r.e, mpfr->_mpfr_exp) << what;
  EXPECT_EQ(r.sign, mpfr->_mpfr_sign) << what;
  for (mp_size_t k = 0; k < n; ++k) ASSERT_EQ(r.d[k], mpfr->_mpfr_d[k]) << what << " limb " << k;
}

void CheckSumsAndProduct(mpfr_srcptr a, mpfr_srcptr b, mp_size_t n) {
  mpfr_t expected;
  mpfr_init2(expected, 64 * n);
  whole_limbs::Result r;
  const whole_limbs::Number x = whole_limbs::Of(a), y = whole_limbs::Of(b);
  mpfr_add(expected, a, b, MPFR_RNDN);
  ExpectMpfrs(whole_limbs::AddSigned(x, y, y.sign, n, r), r, expected, n, "sum");
  mpfr_sub(expected, a, b, MPFR_RNDN);
  ExpectMpfrs(whole_limbs::AddSigned(x, y, -y.sign, n, r), r, expected, n, "difference");
  mpfr_mul(expected, a, b, MPFR_RNDN);
  ExpectMpfrs(whole_limbs::Multiply(x, y, n, r), r, expected, n, "product");
  mpfr_sqr(expected, a, MPFR_RNDN);
  ExpectMpfrs(whole_limbs::Multiply(x, x, n, r), r, expected, n, "square");
  mpfr_clear(expected);
}

constexpr mp_size_t kSizes[] = {1, 2, 3, 7, 17, whole_limbs::kMostLimbs};

// Every pair of patterns and signs, at the exponent differences where the paths change: equal
// exponents (cancellation), one apart, the window's limb boundaries, and around the precision
// (b at the rounding bit, below it, beyond the quarter of the last place).
TEST(WholeLimbs, CraftedOperandsAtEveryPathMatchMpfr) {
  for (const mp_size_t n : kSizes) {
    SCOPED_TRACE(n);
    Numbers numbers(n);
    const mpfr_exp_t P = 64 * n;
    const mpfr_exp_t differences[] = {0,     1, 2,     3,     63,    64,    65,
                                      P - 1, P, P + 1, P + 2, P + 3, P + 64};
    for (const Pattern pa : kPatterns)
      for (const Pattern pb : kPatterns)
        for (const mpfr_exp_t d : differences)
          for (const int sa : {1, -1})
            for (const int sb : {1, -1}) {
              SCOPED_TRACE(testing::Message() << static_cast<int>(pa) << " " << static_cast<int>(pb)
                                              << " d=" << d << " " << sa << " " << sb);
              CheckSumsAndProduct(numbers.make(pa, 3, sa), numbers.make(pb, 3 - d, sb), n);
              CheckSumsAndProduct(numbers.make(pb, -d, sb), numbers.make(pa, 0, sa), n);
            }
  }
}

// Sets bit k of x's significand (k = 0 the lowest) to `on`.
void SetBit(mpfr_ptr x, mpfr_exp_t k, bool on) {
  Limb& limb = x->_mpfr_d[k / 64];
  const Limb bit = Limb{1} << (k % 64);
  limb = on ? limb | bit : limb & ~bit;
}

// The corners one bit decides: equal magnitudes cancel to zero (left to MPFR), a difference of
// one last place, all ones carried up to the next power of two, the bit a carry shifts out
// telling a tie from a number above it, and the bit below a product's rounding bit.
TEST(WholeLimbs, TheEdgesOfRounding) {
  for (const mp_size_t n : kSizes) {
    SCOPED_TRACE(n);
    const mpfr_exp_t P = 64 * n;
    Numbers numbers(n);
    mpfr_ptr a = numbers.make(Pattern::kRandom, 1, 1);
    mpfr_ptr same = numbers.make(Pattern::kPowerOfTwo, 1, -1);
    std::copy(a->_mpfr_d, a->_mpfr_d + n, same->_mpfr_d);
    whole_limbs::Result r;
    EXPECT_FALSE(whole_limbs::AddSigned(whole_limbs::Of(a), whole_limbs::Of(same), -1, n, r));
    CheckSumsAndProduct(a, same, n);
    mpfr_ptr ones = numbers.make(Pattern::kAllOnes, 0, 1);
    CheckSumsAndProduct(ones, numbers.make(Pattern::kPowerOfTwo, -P, 1), n);
    CheckSumsAndProduct(ones, numbers.make(Pattern::kPowerOfTwo, -P + 1, 1), n);
    CheckSumsAndProduct(numbers.make(Pattern::kEnds, 1, 1),
                        numbers.make(Pattern::kPowerOfTwo, 1, -1), n);
    // (2^P − 3)·2^-P + (2^(P−1) + 1)·2^(-P-64): the sum carries, and the bit shifted out is
    // the only one below the rounding bit; without it the sum is a tie and rounds down.
    mpfr_ptr below_one = numbers.make(Pattern::kAllOnes, 0, 1);
    SetBit(below_one, 1, false);
    CheckSumsAndProduct(below_one, numbers.make(Pattern::kEnds, -64, 1), n);
    // (2^(P−1) + 3·2^(P/2))·(2^(P−1) + 2^(P/2−3)): below 1/2, its rounding bit set and one bit
    // under that, the last of the product's 2P bits that are not zero.
    mpfr_ptr x = numbers.make(Pattern::kPowerOfTwo, 0, 1),
             y = numbers.make(Pattern::kPowerOfTwo, 0, 1);
    SetBit(x, P / 2, true);
    SetBit(x, P / 2 + 1, true);
    SetBit(y, P / 2 - 3, true);
    CheckSumsAndProduct(x, y, n);
  }
}

TEST(WholeLimbs, RandomOperandsMatchMpfr) {
  for (const mp_size_t n : kSizes) {
    SCOPED_TRACE(n);
    Numbers numbers(n);
    for (int k = 0; k < 3000; ++k) {
      const Pattern pa = kPatterns[numbers.random() % 6], pb = kPatterns[numbers.random() % 6];
      const mpfr_exp_t ea = static_cast<mpfr_exp_t>(numbers.random() % 200) - 100;
      const mpfr_exp_t d = static_cast<mpfr_exp_t>(numbers.random() % (64 * n + 8));
      const int sa = numbers.random() % 2 != 0 ? 1 : -1, sb = numbers.random() % 2 != 0 ? 1 : -1;
      CheckSumsAndProduct(numbers.make(pa, ea, sa), numbers.make(pb, ea - d, sb), n);
    }
  }
}

// The orbit step: the expression's numbers bit for bit along orbits, and nothing changed
// where an operand is not taken.
TEST(WholeLimbs, OrbitStepsAreTheExpressions) {
  for (const mp_size_t n : kSizes) {
    SCOPED_TRACE(n);
    const mpfr_prec_t P = 64 * n;
    mpfr_t zR, zI, absz, cR, cI, eR, eI, eabs, t, tmp;
    mpfr_inits2(P, zR, zI, absz, cR, cI, eR, eI, eabs, t, tmp, static_cast<mpfr_ptr>(nullptr));
    gmp_randstate_t random;
    gmp_randinit_default(random);
    gmp_randseed_ui(random, static_cast<unsigned long>(n));
    for (int orbit = 0; orbit < 40; ++orbit) {
      mpfr_urandomb(cR, random);
      mpfr_urandomb(cI, random);
      mpfr_sub_d(cR, cR, 0.75, MPFR_RNDN);
      mpfr_sub_d(cI, cI, 0.5, MPFR_RNDN);
      if (orbit == 0) mpfr_set_zero(cR, 1);  // a column on the imaginary axis
      mpfr_set(zR, cR, MPFR_RNDN);
      mpfr_set(zI, cI, MPFR_RNDN);
      mpfr_set_zero(absz, 1);
      mpfr_set(eR, zR, MPFR_RNDN);
      mpfr_set(eI, zI, MPFR_RNDN);
      mpfr_set_zero(eabs, 1);
      auto expression = [&](mpfr_ptr R, mpfr_ptr I, mpfr_ptr abs) {
        MpfrOrbitStep(R, I, abs, cR, cI, tmp, t);
      };
      for (int step = 0; step < 200 && mpfr_cmp_ui(eabs, 4) < 0; ++step) {
        const bool zero = mpfr_zero_p(zR) || mpfr_zero_p(zI);
        const bool taken = whole_limbs::OrbitStep(zR, zI, absz, cR, cI, n);
        // A zero operand is declined, and so is a step whose result is zero.
        EXPECT_TRUE(taken || zero || mpfr_zero_p(eR) || mpfr_zero_p(eI));
        if (!taken) expression(zR, zI, absz);
        expression(eR, eI, eabs);
        ASSERT_TRUE(mpfr_equal_p(zR, eR) && mpfr_equal_p(zI, eI) && mpfr_equal_p(absz, eabs))
            << orbit << " " << step;
      }
    }
    // Another precision is not taken, and nothing changes.
    mpfr_set_prec(cI, P + 64);
    mpfr_set_d(cI, 0.25, MPFR_RNDN);
    mpfr_set_d(zR, 0.5, MPFR_RNDN);
    EXPECT_FALSE(whole_limbs::OrbitStep(zR, zI, absz, cR, cI, n));
    EXPECT_EQ(mpfr_get_d(zR, MPFR_RNDN), 0.5);
    gmp_randclear(random);
    mpfr_clears(zR, zI, absz, cR, cI, eR, eI, eabs, t, tmp, static_cast<mpfr_ptr>(nullptr));
  }
}

}  // namespace

namespace {

// The reference orbit made in the kernel is the one made in MPFR's calls: the same points at
// precision P, zeros with their signs, and the same end.
TEST(WholeLimbs, ReferenceOrbitsAreMpfrs) {
  struct Case {
    const char* cR;
    const char* cI;
  };
  const Case cases[] = {
      {"-0.743643887037158704752191506114774", "0.131825904205311970493132056385139"},
      {"0", "1"},            // a Misiurewicz point: a zero part at every other point
      {"0", "-1"},           // and its mirror image: zeros of both signs
      {"-1.75", "0"},        // the real axis: zI = 0 all along
      {"-2", "-0"},          // the real axis' end, with a negative zero for CI
      {"-0", "0"},           // 0 all along
      {"0.25", "0"},         // the cusp on the axis
      {"0.3", "0.5"},        // escapes
      {"2.1", "0.01"},       // |Z|^2 between 4 and 8 at once
      {"-0.1011", "0.9563"}  // a period-3 bulb's edge
  };
  for (const mpfr_prec_t P : {mpfr_prec_t{128}, mpfr_prec_t{448}, mpfr_prec_t{1088}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << P << " " << c.cR << " " << c.cI);
      mpfr_t cR, cI;
      mpfr_inits2(P, cR, cI, static_cast<mpfr_ptr>(nullptr));
      mpfr_set_str(cR, c.cR, 10, MPFR_RNDN);
      mpfr_set_str(cI, c.cI, 10, MPFR_RNDN);
      allow_whole_limbs = false;
      const deep::ReferenceOrbit mpfr(cR, cI, P, 3000);
      allow_whole_limbs = true;
      const deep::ReferenceOrbit kernel(cR, cI, P, 3000);
      ASSERT_EQ(kernel.size(), mpfr.size());
      EXPECT_EQ(kernel.escaped(), mpfr.escaped());
      for (size_t m = 0; m < mpfr.size(); ++m)
        for (int part = 0; part < 2; ++part) {
          __mpfr_struct k, x;
          kernel.view(m, part, k);
          mpfr.view(m, part, x);
          ASSERT_TRUE(mpfr_equal_p(&k, &x) && mpfr_signbit(&k) == mpfr_signbit(&x))
              << "point " << m << " part " << part;
        }
      mpfr_clears(cR, cI, static_cast<mpfr_ptr>(nullptr));
    }
  }
}

}  // namespace
