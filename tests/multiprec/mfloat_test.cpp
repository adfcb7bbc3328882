// Value semantics, precision setting, text to number and number to text of mfloat.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "multiprec/mfloat.h"

namespace {

mfloat Pow2(int e) {
  return mfloat(std::ldexp(1.0L, e));
}

// The value of decimal text correctly rounded at `prec` bits, for comparison.
bool HoldsDecimal(const mfloat& x, const char* decimal, mpfr_prec_t prec = 240) {
  mpfr_t ref;
  mpfr_init2(ref, prec);
  mpfr_set_str(ref, decimal, 10, MPFR_RNDN);
  const bool same = mpfr_get_prec(x.get_mpfr()) == prec && mpfr_equal_p(ref, x.get_mpfr()) &&
                    mpfr_signbit(ref) == mpfr_signbit(x.get_mpfr());
  mpfr_clear(ref);
  return same;
}

std::string Text(const mfloat& x, std::streamsize precision,
                 std::ios_base::fmtflags flags = std::ios_base::fmtflags{}) {
  std::ostringstream os;
  os.flags(flags);
  os.precision(precision);
  os << x;
  return os.str();
}

TEST(MfloatValue, DefaultIsZeroAtFullPrecision) {
  const mfloat a;
  EXPECT_TRUE(a == mfloat(0.0L));
  EXPECT_TRUE(mpfr_zero_p(a.get_mpfr()));
  EXPECT_EQ(mpfr_get_prec(a.get_mpfr()), 240);
  EXPECT_EQ(Text(mfloat(-0.75L), 71), "-0.75");
}

TEST(MfloatValue, LongDoubleConversionIsExact) {
  const long double v = 1.0L + std::ldexp(1.0L, -63);  // needs all 64 significand bits
  const mfloat x(v);
  EXPECT_EQ(mpfr_get_ld(x.get_mpfr(), MPFR_RNDN), v);
  EXPECT_TRUE(x - mfloat(1.0L) == Pow2(-63));
  EXPECT_TRUE(mfloat(0.1f) == mfloat(static_cast<long double>(0.1f)));
}

// Limbs live in the object: copies, moves and assignments keep independent values, and each
// number points into its own storage, also after a vector reallocates.
TEST(MfloatValue, CopiesOwnTheirLimbs) {
  const auto inside = [](const mfloat& x) {
    const auto* p = reinterpret_cast<const char*>(x.get_mpfr()->_mpfr_d);
    const auto* o = reinterpret_cast<const char*>(&x);
    return p >= o && p < o + sizeof(mfloat);
  };
  mfloat a = atofm("0.333333333333333333333333333333333333333333333333333333333333333333");
  const mfloat third = a;
  mfloat b(a);
  mfloat c;
  c = a;
  mfloat d(std::move(b));
  a = a + mfloat(1.0L);
  EXPECT_TRUE(c == third);
  EXPECT_TRUE(d == third);
  EXPECT_TRUE(a > third);
  EXPECT_TRUE(inside(a) && inside(c) && inside(d));
  const mfloat before = a;
  a = *&a;  // self-assignment keeps the value
  EXPECT_TRUE(a == before);

  std::vector<mfloat> v;
  for (int i = 0; i < 100; ++i) v.push_back(third * i);
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(v[i] == third * i) << i;
    EXPECT_TRUE(inside(v[i])) << i;
  }
}

TEST(MfloatValue, Comparisons) {
  const mfloat one(1.0L), two(2.0L);
  EXPECT_TRUE(one < two && one <= two && two > one && two >= one && one != two);
  EXPECT_TRUE(one <= one && one >= one && one == one);
  EXPECT_FALSE(one < one || one > one || two <= one || one >= two);
  EXPECT_TRUE(mfloat(-0.0L) == mfloat(0.0L));
  EXPECT_TRUE(-one < fabs(-one) && fabs(-one) == one);
}

// Doubles and longs reach MPFR whole: none is narrowed to int on the way (x * 0.5 is not
// x * 0), in either operand order.
TEST(MfloatValue, MixedOperandsKeepTheirValue) {
  const mfloat x = atofm("1.2345678901234567890123456789012345678901234567890123456789");
  const mfloat half = x / 2;
  EXPECT_TRUE(x * 0.5 == half && 0.5 * x == half && x * 0.5f == half && x / 4L == half / 2);
  EXPECT_TRUE(x / 0.5 == 2 * x && x * 2 == 2L * x);
  const long big = 5000000001L;
  EXPECT_TRUE(x * big == x * mfloat(static_cast<long double>(big)));
  EXPECT_TRUE(big * x == x * big);
  EXPECT_TRUE(x / big == x / mfloat(static_cast<long double>(big)));
  EXPECT_TRUE(x / 0.1 == x / mfloat(0.1) && x * 0.1 == mfloat(0.1) * x);
}

class MfloatPrecision : public ::testing::Test {
 protected:
  void TearDown() override { SETMANTISSAWORDS(15); }
};

TEST_F(MfloatPrecision, SettingIsClampedAndGivesNewNumbersSixteenBitsPerWord) {
  EXPECT_EQ(GETMANTISSAWORDS(), 15);
  const std::pair<int, int> cases[] = {{100, 15}, {0, 1}, {-7, 1}, {16, 15}, {7, 7}, {15, 15}};
  for (const auto& [set, got] : cases) {
    SETMANTISSAWORDS(set);
    EXPECT_EQ(GETMANTISSAWORDS(), got) << set;
    EXPECT_EQ(mpfr_get_prec(mfloat().get_mpfr()), 16 * got) << set;
    EXPECT_EQ(mpfr_get_prec(atofm("0.1").get_mpfr()), 16 * got) << set;
  }
  SETMANTISSAWORDS(1);
  // 1/3 rounded to 16 bits; a copy keeps it exactly.
  const mfloat third = mfloat(1.0L) / 3;
  EXPECT_TRUE(HoldsDecimal(third, "0.333333333333333333333", 16));
  EXPECT_TRUE(HoldsDecimal(mfloat(third), "0.333333333333333333333", 16));
}

// A precision given with the number wins over the default.
TEST_F(MfloatPrecision, GivenPrecisionIgnoresTheDefault) {
  SETMANTISSAWORDS(1);
  for (const mpfr_prec_t prec : {mpfr_prec_t{64}, mpfr_prec_t{200}, mpfr_prec_t{240}}) {
    EXPECT_EQ(mpfr_get_prec(mfloat(0.1L, prec).get_mpfr()), prec);
    EXPECT_EQ(mpfr_get_prec(atofm("0.1", prec).get_mpfr()), prec);
    EXPECT_EQ(mpfr_get_prec((atofm("0.1", prec) * 3).get_mpfr()), prec);
  }
  SETMANTISSAWORDS(15);
  EXPECT_TRUE(atofm("0.1", 240) == atofm("0.1"));
  EXPECT_TRUE(mfloat(0.1L, 240) == mfloat(0.1L));
  EXPECT_EQ(mpfr_get_prec(mfloat(1.0L, 100000).get_mpfr()), 240) << "taken within 1..240";
}

struct AtofmCase {
  const char* text;
  const char* value;  // decimal text of the expected value before rounding to 240 bits
};

TEST(MfloatAtofm, ReadsTheNumberSyntax) {
  const AtofmCase cases[] = {
      {"  -1.5e-3", "-0.0015"},
      {"+.5", "0.5"},
      {"", "0"},
      {"abc", "0"},
      {"-", "0"},
      {".", "0"},
      {"-.e5", "0"},
      {"e5", "0"},
      {" \t 7 \t ", "7"},
      {"12.5E+2", "1250"},
      {"5.", "5"},
      {"1e", "1"},
      {"1e-", "1"},
      {"0.1", "0.1"},
      {"-3.0e-0", "-3"},
      // Every digit counts, leading zeros included.
      {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000001",
       "1e-81"},
      {"314159265358979323846264338327950288419716939937510582097494459230781640628620899e-80",
       "3.14159265358979323846264338327950288419716939937510582097494459230781640628620899"},
      // Exponent digits are taken while the exponent is below 1000.
      {"1e999", "1e999"},
      {"1e12345", "1e1234"},
      {"2.5e-99999", "2.5e-9999"},
      // The number read so far, when an unexpected character ends it.
      {"1.5x", "1.5"},
      {"1.2.3", "1.2"},
      {"-4e2z7", "-400"},
      {"6 7", "6"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(HoldsDecimal(atofm(c.text), c.value)) << '"' << c.text << '"';
  }
  EXPECT_TRUE(atofm(nullptr) == mfloat());
}

TEST(MfloatAtofm, SeventyDigitsSurviveTheRoundTrip) {
  const char* texts[] = {
      "0.1234567890123456789012345678901234567890123456789012345678901234567891",
      "-0.7436438870371587047521915061147747276189324377856473822468191345624967",
      "-1.9999999999999999999999999999999999999999999999999999999999999999999999",
      "3.141592653589793238462643383279502884197169399375105820974944592307816",
  };
  for (const char* t : texts) EXPECT_EQ(Text(atofm(t), 71), t);
  // One digit at the 70th place changes the value.
  EXPECT_TRUE(atofm("0.1000000000000000000000000000000000000000000000000000000000000000000001") >
              atofm("0.1"));
}

struct TextCase {
  mfloat x;
  std::streamsize precision;
  std::ios_base::fmtflags flags;
  const char* text;
};

void ExpectTexts(const std::vector<TextCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(Text(c.x, c.precision, c.flags), c.text)
        << "precision " << c.precision << " flags " << c.flags;
  }
}

const std::ios_base::fmtflags kGeneral{};

TEST(MfloatOutput, GeneralForm) {
  ExpectTexts({
      {mfloat(), 71, kGeneral, "0"},
      {mfloat(-0.0L), 71, kGeneral, "0"},
      {mfloat(-0.75L), 71, kGeneral, "-0.75"},
      {mfloat(1.5L), 71, kGeneral, "1.5"},
      {mfloat(1024.0L), 71, kGeneral, "1024"},
      {mfloat(0.25L), 71, kGeneral, "0.25"},
      {mfloat(3.0L), 71, kGeneral, "3"},
      {Pow2(-20), 71, kGeneral, "9.5367431640625e-07"},
      {-Pow2(-20), 71, kGeneral, "-9.5367431640625e-07"},
      {mfloat(1.0L) / 3, 6, kGeneral, "0.333333"},
      {mfloat(1.0L) / 3, 0, kGeneral, "0.333333"},
      {mfloat(2.0L) / 3, -1, kGeneral, "0.666667"},
      {mfloat(1.0L) / 3, 71, kGeneral,
       "0.33333333333333333333333333333333333333333333333333333333333333333333333"},
      // A pixel coordinate of the default view: inexact in binary, exact at 71 decimals.
      {((mfloat(2.0f) * mfloat(1.5L)) * 267) / 320 + (mfloat(-0.75L) - mfloat(1.5L)), 71, kGeneral,
       "0.253125"},
      {Pow2(-1000), 71, kGeneral,
       "9.33263618503218878990089544723817169617091446371708024621714339795966911e-302"},
  });
}

// Rounding to nearest at the last place, a tie away from zero, decided on the exact binary
// value: 1 + 2^-72 has 72 decimals ending in 5, 2^-20 has 13.
TEST(MfloatOutput, TiesRoundAwayFromZero) {
  const mfloat tie = mfloat(1.0L) + Pow2(-72);
  ExpectTexts({
      {tie, 71, kGeneral,
       "1.00000000000000000000021175823681357508476708062516991049051284790039063"},
      {-tie, 71, kGeneral,
       "-1.00000000000000000000021175823681357508476708062516991049051284790039063"},
      {tie, 72, kGeneral,
       "1.000000000000000000000211758236813575084767080625169910490512847900390625"},
      {Pow2(-20), 12, kGeneral, "9.536743164063e-07"},
      {-Pow2(-20), 12, kGeneral, "-9.536743164063e-07"},
      {Pow2(-20), 11, kGeneral, "9.53674316406e-07"},
      {mfloat(0.25L), 1, std::ios_base::fixed, "0.3"},
      {mfloat(-0.25L), 1, std::ios_base::fixed, "-0.3"},
      {mfloat(0.125L), 2, kGeneral, "0.13"},
      {mfloat(0.375L), 2, kGeneral, "0.38"},
      // Just below a tie rounds down, just above rounds up.
      {mfloat(0.125L) - Pow2(-200), 2, kGeneral, "0.12"},
      {mfloat(0.125L) + Pow2(-200), 2, kGeneral, "0.13"},
      // A carry into the next power of ten.
      {mfloat(1.0L) - Pow2(-60), 6, kGeneral, "1"},
      {atofm("9.9999999e-5"), 3, kGeneral, "1e-04"},
      {atofm("-9.9999999e-5"), 3, kGeneral, "-1e-04"},
  });
}

// Fixed form from 10^-4 up to the largest integer part that fits 84 characters: k <= 11 for a
// positive, k <= 10 for a negative value at precision 71; k <= 76 at precision 6.
TEST(MfloatOutput, SwitchBetweenFixedAndExponential) {
  ExpectTexts({
      {Pow2(-13), 71, kGeneral, "0.0001220703125"},
      {Pow2(-14), 71, kGeneral, "6.103515625e-05"},
      {-Pow2(-13), 71, kGeneral, "-0.0001220703125"},
      {Pow2(39), 71, kGeneral, "549755813888"},
      {-Pow2(39), 71, kGeneral, "-5.49755813888e+11"},
      {-Pow2(36), 71, kGeneral, "-68719476736"},
      {Pow2(40), 71, kGeneral, "1.099511627776e+12"},
      {Pow2(39), 71, std::ios_base::showpos, "+5.49755813888e+11"},
      {Pow2(255), 6, kGeneral,
       "57896044618658097711785492504343953926634992332820282019728792003956564819968"},
      {Pow2(256), 6, kGeneral, "1.157921e+77"},
      {Pow2(-400), 71, kGeneral,
       "3.87259191484931827281803063328635184757021919204879086548776294134441635e-121"},
      {Pow2(4000), 6, kGeneral, "1.318204e+1204"},
  });
}

TEST(MfloatOutput, StreamFlags) {
  const auto fixed = std::ios_base::fixed;
  const auto sci = std::ios_base::scientific;
  const auto up = std::ios_base::uppercase;
  const auto pos = std::ios_base::showpos;
  const auto point = std::ios_base::showpoint;
  ExpectTexts({
      {Pow2(-20), 10, fixed, "0.0000009537"},
      {Pow2(-20), 3, fixed, "0"},
      {Pow2(40), 2, fixed, "1099511627776"},
      {mfloat(1024.0L), 3, sci, "1.024e+03"},
      {mfloat(1.5L), 6, sci, "1.5e+00"},
      {mfloat(), 6, sci, "0e+00"},
      {mfloat(1024.0L), 3, sci | up, "1.024E+03"},
      {Pow2(-20), 71, up, "9.5367431640625E-07"},
      {mfloat(1.5L), 6, pos, "+1.5"},
      {mfloat(), 6, pos, " 0"},
      {mfloat(-0.75L), 6, pos, "-0.75"},
      {mfloat(1.5L), 6, point, "1.500000"},
      {mfloat(3.0L), 0, point, "3.000000"},
      {mfloat(), 2, point, "0.00"},
      {mfloat(3.0L), 0, fixed | point, "3.000000"},
      {Pow2(-20), 3, point, "9.537e-07"},
      {mfloat(1024.0L), 3, sci | point, "1.024e+03"},
      {mfloat(2.0L), 0, sci | point | pos, "+2.000000e+00"},
      {mfloat(1.0L) / mfloat(), 6, kGeneral, "inf"},
      {mfloat(-1.0L) / mfloat(), 6, up, "-INF"},
      {sqrt(mfloat(-1.0L)), 6, kGeneral, "nan"},
  });
  std::ostringstream os;
  os << std::setw(8) << mfloat(1.5L) << '|' << std::left << std::setw(5) << mfloat(-2.0L) << '|';
  EXPECT_EQ(os.str(), "     1.5|-2   |");
}

// Whatever the precision and flags, the text stays within 84 characters, and the largest
// precisions still show the leading digits.
TEST(MfloatOutput, AtMostEightyFourCharacters) {
  const std::ios_base::fmtflags flag_sets[] = {
      kGeneral,
      std::ios_base::showpoint,
      std::ios_base::showpoint | std::ios_base::showpos,
      std::ios_base::fixed | std::ios_base::showpoint,
      std::ios_base::scientific | std::ios_base::showpoint | std::ios_base::showpos,
  };
  const mfloat third = mfloat(1.0L) / 3;
  for (const auto flags : flag_sets) {
    for (int e = -3400; e <= 3400; e += 17) {
      for (const mfloat& x : {third * Pow2(e), -third * Pow2(e)}) {
        for (const std::streamsize p : {6, 71, 80, 1000}) {
          const std::string t = Text(x, p, flags);
          EXPECT_LE(t.size(), 84u) << t;
        }
      }
    }
  }
  const std::string t = Text(third, 1000, std::ios_base::showpoint);
  EXPECT_EQ(t.size(), 83u);
  EXPECT_EQ(t.substr(0, 74), "0." + std::string(72, '3')) << t;
  EXPECT_EQ(Text(Pow2(300), 1000, std::ios_base::fixed),
            "2.03703597633448608626844568840937816105146"
            "8393665936250636140449354381299763337e+90");
}

}  // namespace
