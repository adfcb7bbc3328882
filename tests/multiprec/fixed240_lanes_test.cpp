// The eight-lane 240-bit kernel against MPFR: products, squares and sums of crafted and random
// operands, and orbits stepped side by side against MPFR's step.
#include "multiprec/fixed240_lanes.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <array>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "tests/support/kernel_oracle.h"
#include "tests/support/mpfr_orbit_step.h"

namespace {

using fixed240::lanes::kLanes;
using fixed240::lanes::Mask;
using fixed240::lanes::Pack;
using kernel_oracle::Number;
using kernel_oracle::SameNumber;

class Lanes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fixed240::lanes::Available()) GTEST_SKIP() << "this CPU has no AVX-512 IFMA";
  }
};

std::string Show(mpfr_srcptr x) {
  char* text = nullptr;
  mpfr_asprintf(&text, "%Ra", x);
  std::string s = text;
  mpfr_free_str(text);
  return s;
}

// Significands of the kinds that reach the rounding's corners: random bits, a few top bits
// only (products and sums then tie exactly), all ones (carries to the next power of two), a
// power of two, ones or zeros from a random place down, a few bits anywhere (results on a tie
// with something far below it), the top and the last bit.
void RandomNumber(std::mt19937_64& random, mpfr_ptr x, mpfr_exp_t e) {
  mpfr_set_ui(x, 1, MPFR_RNDN);
  uint64_t* d = x->_mpfr_d;
  for (int k = 0; k < 4; ++k) d[k] = random();
  const int kind = static_cast<int>(random() % 8);
  const uint64_t sparse[4] = {random() & random() & random() & random() & random() & random(),
                              random() & random() & random() & random() & random() & random(),
                              random() & random() & random() & random() & random() & random(),
                              random() & random() & random() & random() & random() & random()};
  const int from = static_cast<int>(random() % 240);  // bits counted from the top
  for (int bit = 0; bit < 240; ++bit) {
    const int place = 255 - bit;  // in the 256 bits of the limbs
    uint64_t& limb = d[place / 64];
    const uint64_t mask = uint64_t{1} << (place % 64);
    const bool clear = (kind == 1 && bit >= from % 24) || (kind == 3 && bit > 0) ||
                       (kind == 5 && bit >= from) || (kind == 6 && !(sparse[place / 64] & mask)) ||
                       (kind == 7 && bit > 0 && bit < 239);
    const bool set = kind == 2 || (kind == 4 && bit >= from);
    if (clear) limb &= ~mask;
    if (set) limb |= mask;
  }
  d[0] &= ~uint64_t{0} << 16;
  d[3] |= uint64_t{1} << 63;
  x->_mpfr_exp = e;
  x->_mpfr_sign = random() % 2 ? -1 : 1;
}

// The exponent of a second operand: close to the first (where sums cancel or carry), at
// every distance where its bits leave the sum's, and far.
mpfr_exp_t OtherExponent(std::mt19937_64& random, mpfr_exp_t e) {
  switch (random() % 4) {
    case 0:
      return e - static_cast<mpfr_exp_t>(random() % 3);
    case 1:
      return e + static_cast<mpfr_exp_t>(random() % 3);
    case 2:
      return e - static_cast<mpfr_exp_t>(random() % 320);
    default:
      return e + static_cast<mpfr_exp_t>(random() % 100000) - 50000;
  }
}

// The lanes' products, squares, sums and differences of eight pairs against MPFR's.
void CheckLanes(const std::array<Number, kLanes>& a, const std::array<Number, kLanes>& b) {
  kernel_oracle::Checker checker([&](const std::string& what) {
    std::string operands;
    for (int n = 0; n < kLanes; ++n) operands += "\n" + Show(a[n].get()) + " " + Show(b[n].get());
    ADD_FAILURE() << what << " in one of" << operands;
  });
  mpfr_srcptr pa[kLanes], pb[kLanes];
  for (int n = 0; n < kLanes; ++n) pa[n] = a[n].get(), pb[n] = b[n].get();
  checker.Lanes(pa, pb);
  EXPECT_GT(checker.compared(), 0u);
}

TEST_F(Lanes, RandomOperandsMatchMpfr) {
  std::mt19937_64 random(8);
  for (int round = 0; round < 20000; ++round) {
    std::array<Number, kLanes> a, b;
    for (int n = 0; n < kLanes; ++n) {
      const mpfr_exp_t e = static_cast<mpfr_exp_t>(random() % 64) - 32;
      RandomNumber(random, a[n].get(), e);
      RandomNumber(random, b[n].get(), OtherExponent(random, e));
      if (random() % 8 == 0) {  // the same magnitude, or one bit apart
        mpfr_set(b[n].get(), a[n].get(), MPFR_RNDN);
        if (random() % 2) mpfr_nextabove(b[n].get());
        if (random() % 2) mpfr_neg(b[n].get(), b[n].get(), MPFR_RNDN);
      }
    }
    CheckLanes(a, b);
    if (HasFailure()) return;
  }
}

// Exponents at the ends of MPFR's range: results beyond it are declined, not wrapped.
TEST_F(Lanes, ResultsBeyondTheExponentRangeAreDeclined) {
  std::mt19937_64 random(9);
  const mpfr_exp_t edges[] = {fixed240::kMaxExp,         fixed240::kMaxExp - 1,
                              fixed240::kMinExp,         fixed240::kMinExp + 1,
                              fixed240::kMaxExp / 2 + 1, fixed240::kMinExp / 2};
  for (int round = 0; round < 500; ++round) {
    std::array<Number, kLanes> a, b;
    for (int n = 0; n < kLanes; ++n) {
      const mpfr_exp_t e = edges[random() % std::size(edges)];
      RandomNumber(random, a[n].get(), e);
      RandomNumber(random, b[n].get(),
                   e > 0 ? e - static_cast<mpfr_exp_t>(random() % 3)
                         : e + static_cast<mpfr_exp_t>(random() % 3));
    }
    CheckLanes(a, b);
    if (HasFailure()) return;
  }
}

// Eight orbits near the set's boundary and at deep-zoom points, each stepped by the lanes
// and by MPFR's calls: every value equal after every step; declined steps taken by MPFR.
TEST_F(Lanes, OrbitsMatchMpfrsSteps) {
  const char* const points[kLanes][2] = {
      {"-0.743643887037158704752191506114774000000000000000000000000001",
       "0.131825904205311970493132056385139000000000000000000000000001"},
      {"-1.768778833000000000000000000000000000000000000000000000000000001",
       "-0.001738996000000000000000000000000000000000000000000000000000001"},
      {"0.2500000000000000000000000001", "0.0000000000000000000000000000000001"},
      {"-0.1010963638456221", "0.9562865108091415"},
      {"-0.75", "0.0000000000000000000000000000000000000000000000001"},
      {"0", "1"},  // a zero real part, exactly; z reaches 0 + i·0 on the way
      {"-1.25", "0"},
      {"0.3", "-0.5"},
  };
  fixed240::lanes::Orbits lanes;
  std::array<Number, kLanes> zR, zI, absz, cR, cI;
  Number tmp, t;
  for (int n = 0; n < kLanes; ++n) {
    mpfr_set_str(cR[n].get(), points[n][0], 10, MPFR_RNDN);
    mpfr_set_str(cI[n].get(), points[n][1], 10, MPFR_RNDN);
    mpfr_set(zR[n].get(), cR[n].get(), MPFR_RNDN);
    mpfr_set_str(zI[n].get(), "0.125", 10, MPFR_RNDN);  // regular from the start
    mpfr_set_ui(absz[n].get(), 0, MPFR_RNDN);
    const Mask bit = static_cast<Mask>(1u << n);
    for (auto [c, pack, zero] : {std::tuple{&cR[n], &lanes.cR, &lanes.cR_zero},
                                 std::tuple{&cI[n], &lanes.cI, &lanes.cI_zero}}) {
      if (mpfr_zero_p(c->get()))
        *zero |= bit;
      else
        fixed240::lanes::Set(*pack, n, c->get());
    }
  }
  // A lane takes MPFR's steps while its z has a zero part, which the kernel does not take.
  int mpfr_steps = 0;
  auto load = [&](int n) {
    while (!mpfr_regular_p(zR[n].get()) || !mpfr_regular_p(zI[n].get())) {
      MpfrOrbitStep(zR[n].get(), zI[n].get(), absz[n].get(), cR[n].get(), cI[n].get(), tmp.get(),
                    t.get());
      ++mpfr_steps;
    }
    fixed240::lanes::Set(lanes.zR, n, zR[n].get());
    fixed240::lanes::Set(lanes.zI, n, zI[n].get());
  };
  for (int n = 0; n < kLanes; ++n) load(n);
  Mask active = fixed240::lanes::kAll;
  int steps = 0;
  while (active != 0 && steps < 3000) {
    const int asked = 1 + steps % 7;
    const fixed240::lanes::Run run = fixed240::lanes::Steps(lanes, asked, active);
    ASSERT_LE(run.steps, asked);
    steps += run.steps;
    for (int n = 0; n < kLanes; ++n) {
      if (!((active >> n) & 1)) continue;
      for (int s = 0; s < run.steps; ++s)
        MpfrOrbitStep(zR[n].get(), zI[n].get(), absz[n].get(), cR[n].get(), cI[n].get(), tmp.get(),
                      t.get());
      if (run.steps > 0) {
        Number got;
        for (auto [pack, want] : {std::pair{&lanes.zR, &zR[n]}, std::pair{&lanes.zI, &zI[n]},
                                  std::pair{&lanes.absz, &absz[n]}}) {
          fixed240::lanes::Get(*pack, n, got.get());
          ASSERT_TRUE(SameNumber(got.get(), want->get()))
              << "lane " << n << " step " << steps << ": " << Show(got.get()) << " for "
              << Show(want->get());
        }
      }
      if ((run.declined >> n) & 1) {  // MPFR takes the step
        MpfrOrbitStep(zR[n].get(), zI[n].get(), absz[n].get(), cR[n].get(), cI[n].get(), tmp.get(),
                      t.get());
        ++mpfr_steps;
        load(n);
      }
      if ((run.escaped >> n) & 1) {
        EXPECT_GE(mpfr_cmp_ui(absz[n].get(), 4), 0);
        active = static_cast<Mask>(active & ~(1u << n));
      }
    }
  }
  EXPECT_GT(steps, 1000);
  EXPECT_GT(mpfr_steps, 0);  // the orbit of i passes through zero parts
}

}  // namespace
