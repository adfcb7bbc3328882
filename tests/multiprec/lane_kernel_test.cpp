// The eight-lane kernel at the precisions FATHOM uses, against MPFR: products, squares, sums
// and differences of random operands of the kinds that reach the rounding's corners, and
// orbits stepped side by side against MPFR's step. The precisions are chosen for the shapes
// of their top limb: few bits (576: 4, 320: 8), about half (448: 32) and nearly full (1088: 48).
#include "multiprec/lane_kernel.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>

#include "tests/support/mpfr_orbit_step.h"

namespace {

using lane_kernel::kLanes;
using lane_kernel::Mask;

// A number of P bits.
class Number {
 public:
  explicit Number(long P) { mpfr_init2(x_, P); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  ~Number() { mpfr_clear(x_); }
  mpfr_ptr get() { return x_; }
  mpfr_srcptr get() const { return x_; }

 private:
  mpfr_t x_;
};

std::string Show(mpfr_srcptr x) {
  char* text = nullptr;
  mpfr_asprintf(&text, "%Ra", x);
  std::string s = text;
  mpfr_free_str(text);
  return s;
}

bool SameNumber(mpfr_srcptr x, mpfr_srcptr y) {
  return mpfr_get_prec(x) == mpfr_get_prec(y) && mpfr_signbit(x) == mpfr_signbit(y) &&
         (mpfr_equal_p(x, y) || (mpfr_nan_p(x) && mpfr_nan_p(y)));
}

// A random significand of a kind that reaches the rounding's corners: random bits, a few top
// bits only (products and sums then tie exactly), all ones (carries to the next power of two),
// a power of two, ones or zeros from a random place down, a few bits anywhere.
void RandomNumber(std::mt19937_64& random, mpfr_ptr x, mpfr_exp_t e) {
  const long P = mpfr_get_prec(x);
  const int limbs = static_cast<int>((P + 63) / 64), padding = static_cast<int>(64 * limbs - P);
  mpfr_set_ui(x, 1, MPFR_RNDN);
  uint64_t* d = x->_mpfr_d;
  const int kind = static_cast<int>(random() % 7);
  const long from = static_cast<long>(random() % static_cast<uint64_t>(P));
  for (int k = 0; k < limbs; ++k) d[k] = random();
  for (long bit = 0; bit < P; ++bit) {  // counted from the top
    const long place = 64 * limbs - 1 - bit;
    uint64_t& limb = d[place / 64];
    const uint64_t mask = uint64_t{1} << (place % 64);
    const bool clear = (kind == 1 && bit >= from % 24) || (kind == 3 && bit > 0) ||
                       (kind == 5 && bit >= from) || (kind == 6 && random() % 16 != 0);
    const bool set = kind == 2 || (kind == 4 && bit >= from);
    if (clear) limb &= ~mask;
    if (set) limb |= mask;
  }
  if (padding > 0) d[0] &= ~uint64_t{0} << padding;
  d[limbs - 1] |= uint64_t{1} << 63;
  x->_mpfr_exp = e;
  x->_mpfr_sign = random() % 2 ? -1 : 1;
}

template <class PrecisionConstant>
class LaneKernel : public ::testing::Test {
 protected:
  static constexpr long P = PrecisionConstant::value;
  void SetUp() override {
    if (!lane_kernel::Available()) GTEST_SKIP() << "this CPU has no AVX-512 IFMA";
  }
};

using Precisions =
    ::testing::Types<std::integral_constant<long, 128>, std::integral_constant<long, 320>,
                     std::integral_constant<long, 448>, std::integral_constant<long, 576>,
                     std::integral_constant<long, 1088>, std::integral_constant<long, 1280>>;
TYPED_TEST_SUITE(LaneKernel, Precisions);

// Every lane's a·b, a², a + b and a − b against MPFR's. A lane may be declined only where
// MPFR's result leaves its exponent range, or for a sum is zero.
TYPED_TEST(LaneKernel, RandomOperandsMatchMpfr) {
  constexpr long P = TestFixture::P;
  std::mt19937_64 random(static_cast<uint64_t>(P));
  std::deque<Number> a, b, minus_b;
  for (int n = 0; n < kLanes; ++n) a.emplace_back(P), b.emplace_back(P), minus_b.emplace_back(P);
  lane_kernel::Pack<P> pa, pb, pm, r;
  Number expected(P), got(P);
  for (int round = 0; round < 3000; ++round) {
    for (int n = 0; n < kLanes; ++n) {
      const mpfr_exp_t e = static_cast<mpfr_exp_t>(random() % 64) - 32;
      mpfr_exp_t other = e;
      switch (random() % 4) {  // close (sums cancel or carry), within the bits, far
        case 0:
          other = e - static_cast<mpfr_exp_t>(random() % 3);
          break;
        case 1:
          other = e + static_cast<mpfr_exp_t>(random() % 3);
          break;
        case 2:
          other = e - static_cast<mpfr_exp_t>(random() % static_cast<uint64_t>(P + 80));
          break;
        default:
          other = e + static_cast<mpfr_exp_t>(random() % 100000) - 50000;
      }
      if (round % 50 == 0) {  // the ends of MPFR's exponent range
        const mpfr_exp_t edges[] = {MPFR_EMAX_DEFAULT, MPFR_EMIN_DEFAULT, MPFR_EMAX_DEFAULT / 2 + 1,
                                    MPFR_EMIN_DEFAULT / 2};
        other = edges[random() % 4];
        RandomNumber(random, a[n].get(), other + (other > 0 ? -1 : 1));
      } else {
        RandomNumber(random, a[n].get(), e);
      }
      RandomNumber(random, b[n].get(), other);
      if (random() % 8 == 0) {  // the same magnitude, or one bit apart
        mpfr_set(b[n].get(), a[n].get(), MPFR_RNDN);
        if (random() % 2) mpfr_nextabove(b[n].get());
        if (random() % 2) mpfr_neg(b[n].get(), b[n].get(), MPFR_RNDN);
      }
      mpfr_neg(minus_b[n].get(), b[n].get(), MPFR_RNDN);
      lane_kernel::Set<P>(pa, n, a[n].get());
      lane_kernel::Set<P>(pb, n, b[n].get());
      lane_kernel::Set<P>(pm, n, minus_b[n].get());
    }
    struct Case {
      const char* name;
      Mask done;
      lane_kernel::Pack<P> result;
      int (*mpfr)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
      bool square, sum;
    };
    Case cases[] = {{"a * b", 0, {}, mpfr_mul, false, false},
                    {"a * a", 0, {}, mpfr_mul, true, false},
                    {"a + b", 0, {}, mpfr_add, false, true},
                    {"a - b", 0, {}, mpfr_sub, false, true}};
    cases[0].done = lane_kernel::Multiply<P>(pa, pb, cases[0].result);
    cases[1].done = lane_kernel::Square<P>(pa, cases[1].result);
    cases[2].done = lane_kernel::Add<P>(pa, pb, cases[2].result);
    cases[3].done = lane_kernel::Add<P>(pa, pm, cases[3].result);
    for (const Case& c : cases) {
      for (int n = 0; n < kLanes; ++n) {
        mpfr_srcptr x = a[n].get(), y = c.square ? a[n].get() : b[n].get();
        mpfr_clear_flags();
        c.mpfr(expected.get(), x, y, MPFR_RNDN);
        const bool in_range = !mpfr_underflow_p() && !mpfr_overflow_p();
        if ((c.done >> n) & 1) {
          lane_kernel::Get<P>(c.result, n, got.get());
          ASSERT_TRUE(SameNumber(got.get(), expected.get()))
              << c.name << " of " << Show(x) << " and " << Show(y) << ": " << Show(got.get())
              << " for " << Show(expected.get());
        } else {
          ASSERT_TRUE(!in_range || (c.sum && mpfr_zero_p(expected.get())))
              << c.name << " of " << Show(x) << " and " << Show(y) << " declined";
        }
      }
    }
  }
}

// Eight orbits near the set's boundary and at deep-zoom points, each stepped by the lanes and
// by MPFR's calls: every value equal after every step; declined steps taken by MPFR.
TYPED_TEST(LaneKernel, OrbitsMatchMpfrsSteps) {
  constexpr long P = TestFixture::P;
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
  lane_kernel::Orbits<P> lanes;
  std::deque<Number> zR, zI, absz, cR, cI;
  for (int n = 0; n < kLanes; ++n)
    zR.emplace_back(P), zI.emplace_back(P), absz.emplace_back(P), cR.emplace_back(P),
        cI.emplace_back(P);
  Number tmp(P), t(P), got(P);
  for (int n = 0; n < kLanes; ++n) {
    mpfr_set_str(cR[n].get(), points[n][0], 10, MPFR_RNDN);
    mpfr_set_str(cI[n].get(), points[n][1], 10, MPFR_RNDN);
    mpfr_set(zR[n].get(), cR[n].get(), MPFR_RNDN);
    mpfr_set_str(zI[n].get(), "0.125", 10, MPFR_RNDN);  // regular from the start
    mpfr_set_ui(absz[n].get(), 0, MPFR_RNDN);
    const Mask bit = static_cast<Mask>(1u << n);
    if (mpfr_zero_p(cR[n].get()))
      lanes.cR_zero |= bit;
    else
      lane_kernel::Set<P>(lanes.cR, n, cR[n].get());
    if (mpfr_zero_p(cI[n].get()))
      lanes.cI_zero |= bit;
    else
      lane_kernel::Set<P>(lanes.cI, n, cI[n].get());
  }
  auto mpfr_step = [&](int n) {
    MpfrOrbitStep(zR[n].get(), zI[n].get(), absz[n].get(), cR[n].get(), cI[n].get(), tmp.get(),
                  t.get());
  };
  // A lane takes MPFR's steps while its z has a zero part, which the kernel does not take.
  int mpfr_steps = 0;
  auto load = [&](int n) {
    for (; !mpfr_regular_p(zR[n].get()) || !mpfr_regular_p(zI[n].get()); ++mpfr_steps) mpfr_step(n);
    lane_kernel::Set<P>(lanes.zR, n, zR[n].get());
    lane_kernel::Set<P>(lanes.zI, n, zI[n].get());
  };
  for (int n = 0; n < kLanes; ++n) load(n);
  Mask active = lane_kernel::kAll;
  int steps = 0;
  while (active != 0 && steps < 3000) {
    const int asked = 1 + steps % 7;
    const lane_kernel::Run run = lane_kernel::Steps<P>(lanes, asked, active);
    ASSERT_LE(run.steps, asked);
    steps += run.steps;
    for (int n = 0; n < kLanes; ++n) {
      if (!((active >> n) & 1)) continue;
      for (int s = 0; s < run.steps; ++s) mpfr_step(n);
      if (run.steps > 0) {
        for (auto [pack, want] : {std::pair{&lanes.zR, &zR[n]}, std::pair{&lanes.zI, &zI[n]},
                                  std::pair{&lanes.absz, &absz[n]}}) {
          lane_kernel::Get<P>(*pack, n, got.get());
          ASSERT_TRUE(SameNumber(got.get(), want->get()))
              << "lane " << n << " step " << steps << ": " << Show(got.get()) << " for "
              << Show(want->get());
        }
      }
      if ((run.declined >> n) & 1) {
        mpfr_step(n);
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

// Which precisions there is code for, and that ForPrecision reaches each with its own P.
TEST(LaneKernelPrecisions, TakesTheMultiplesOf64ThatLeaveTheTopLimbPartly) {
  for (long P = 64; P <= 1344; P += 64) {
    const bool takes = P >= 128 && P <= 1280 && P != 832;  // 832 = 16·52
    EXPECT_EQ(lane_kernel::Takes(P), takes) << P;
    long seen = 0;
    EXPECT_EQ(lane_kernel::ForPrecision(P, [&](auto p) { return (seen = p.value), true; }), takes);
    EXPECT_EQ(seen, takes ? P : 0);
  }
  EXPECT_TRUE(lane_kernel::Takes(240));
  EXPECT_FALSE(lane_kernel::Takes(200));
}

}  // namespace
