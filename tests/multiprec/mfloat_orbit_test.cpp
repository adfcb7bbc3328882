// Orbits computed with mfloat expressions, as the deep-zoom explorer writes them, against the
// same operations done in place on raw MPFR numbers; no heap use; several threads at once.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "multiprec/mfloat.h"

namespace {

constexpr mpfr_prec_t kPrec = 240;

struct Point {
  const char* re;
  const char* im;
};

// Points on or close to the boundary of the Mandelbrot set, where orbits run long and use
// every bit.
const Point kPoints[] = {
    {"-0.743643887037158704752191506114774", "0.131825904205311970493132056385139"},
    {"-1.40115518909205060052382774", "0"},
    {"0.2500000000000000000000000001", "0.0000000000000000000000000000000001"},
    {"-0.1010963638456221", "0.9562865108091415"},
    {"-0.7499999999999999999999999999999", "0.0000000000000000001"},
    {"0.3602404434376143632361252444495453084826", "-0.6413130610648031748603750151793020665794"},
};

struct Orbit {
  long steps = 0;
  mfloat zR, zI, absz;
};

// The orbit step as the explorer writes it, with by-value temporaries.
Orbit MfloatOrbit(const Point& p, long max_iter) {
  const mfloat TWO(2.0f), FOUR(4.0f);
  const mfloat cR = atofm(p.re), cI = atofm(p.im);
  mfloat zR, zI, tmp, absz;
  Orbit o;
  for (; o.steps < max_iter && absz < FOUR; ++o.steps) {
    tmp = zI * zI;
    zI = TWO * zR * zI + cI;
    absz = zR * zR + tmp;
    zR = absz - TWO * tmp + cR;
  }
  o.zR = zR;
  o.zI = zI;
  o.absz = absz;
  return o;
}

bool SameBits(mpfr_srcptr a, mpfr_srcptr b) {
  return mpfr_get_prec(a) == mpfr_get_prec(b) && mpfr_total_order_p(a, b) &&
         mpfr_total_order_p(b, a);
}

TEST(MfloatOrbit, ExpressionsMatchInPlaceMpfrBitForBit) {
  constexpr long kMaxIter = 20000;
  for (const auto& p : kPoints) {
    mpfr_t TWO, FOUR, cR, cI, zR, zI, tmp, absz, t;
    for (mpfr_ptr v : {TWO, FOUR, cR, cI, zR, zI, tmp, absz, t}) mpfr_init2(v, kPrec);
    mpfr_set_d(TWO, 2.0, MPFR_RNDN);
    mpfr_set_d(FOUR, 4.0, MPFR_RNDN);
    mpfr_set_str(cR, p.re, 10, MPFR_RNDN);
    mpfr_set_str(cI, p.im, 10, MPFR_RNDN);
    for (mpfr_ptr v : {zR, zI, absz}) mpfr_set_zero(v, 1);
    long steps = 0;
    for (; steps < kMaxIter && mpfr_less_p(absz, FOUR); ++steps) {
      mpfr_mul(tmp, zI, zI, MPFR_RNDN);
      mpfr_mul(t, TWO, zR, MPFR_RNDN);
      mpfr_mul(t, t, zI, MPFR_RNDN);
      mpfr_add(zI, t, cI, MPFR_RNDN);
      mpfr_mul(absz, zR, zR, MPFR_RNDN);
      mpfr_add(absz, absz, tmp, MPFR_RNDN);
      mpfr_mul(t, TWO, tmp, MPFR_RNDN);
      mpfr_sub(t, absz, t, MPFR_RNDN);
      mpfr_add(zR, t, cR, MPFR_RNDN);
    }
    const Orbit o = MfloatOrbit(p, kMaxIter);
    EXPECT_EQ(o.steps, steps) << p.re;
    EXPECT_TRUE(SameBits(o.zR.get_mpfr(), zR)) << p.re;
    EXPECT_TRUE(SameBits(o.zI.get_mpfr(), zI)) << p.re;
    EXPECT_TRUE(SameBits(o.absz.get_mpfr(), absz)) << p.re;
    for (mpfr_ptr v : {TWO, FOUR, cR, cI, zR, zI, tmp, absz, t}) mpfr_clear(v);
  }
}

// The other operations, each against its one MPFR call, in the groupings the explorer uses:
// the pixel mapping, a square root step, the derivative product.
TEST(MfloatOrbit, MixedOperationsMatchMpfr) {
  const mfloat TWO(2.0f);
  const mfloat deltaI = atofm("1.125000000000000000000000000000000000000000000000000000000000001");
  const mfloat centerI = atofm("-0.1234567890123456789012345678901234567890123456789012345678");
  mpfr_t r, a, b;
  mpfr_inits2(kPrec, r, a, b, static_cast<mpfr_ptr>(nullptr));
  for (int iy : {0, 1, 99, 100, 199, 1023}) {
    const int maxy = 200;
    // ((TWO × deltaI) × iy) / maxy + (centerI − deltaI)
    const mfloat cI = ((TWO * deltaI) * iy) / maxy + (centerI - deltaI);
    mpfr_mul(a, TWO.get_mpfr(), deltaI.get_mpfr(), MPFR_RNDN);
    mpfr_mul_si(a, a, iy, MPFR_RNDN);
    mpfr_div_si(a, a, maxy, MPFR_RNDN);
    mpfr_sub(b, centerI.get_mpfr(), deltaI.get_mpfr(), MPFR_RNDN);
    mpfr_add(r, a, b, MPFR_RNDN);
    EXPECT_TRUE(SameBits(cI.get_mpfr(), r)) << iy;

    // sqrt(0.5 × (|x| + x)) / x, -x, and J × (2 × |x|)
    const mfloat s = sqrt(0.5 * (fabs(cI) + cI)) / -cI;
    mpfr_abs(a, cI.get_mpfr(), MPFR_RNDN);
    mpfr_add(a, a, cI.get_mpfr(), MPFR_RNDN);
    mpfr_mul_d(a, a, 0.5, MPFR_RNDN);
    mpfr_sqrt(a, a, MPFR_RNDN);
    mpfr_neg(b, cI.get_mpfr(), MPFR_RNDN);
    mpfr_div(r, a, b, MPFR_RNDN);
    EXPECT_TRUE(SameBits(s.get_mpfr(), r)) << iy;

    mfloat J = centerI;
    J *= 2 * fabs(cI);
    mpfr_abs(a, cI.get_mpfr(), MPFR_RNDN);
    mpfr_mul_si(a, a, 2, MPFR_RNDN);
    mpfr_mul(r, centerI.get_mpfr(), a, MPFR_RNDN);
    EXPECT_TRUE(SameBits(J.get_mpfr(), r)) << iy;
  }
  mpfr_clears(r, a, b, static_cast<mpfr_ptr>(nullptr));
}

// GMP and MPFR allocation counters.
std::atomic<long> allocations{0};
void* CountingAlloc(size_t n) {
  ++allocations;
  return std::malloc(n);
}
void* CountingRealloc(void* p, size_t, size_t n) {
  ++allocations;
  return std::realloc(p, n);
}
void CountingFree(void* p, size_t) {
  std::free(p);
}

class MfloatHeap : public ::testing::Test {
 protected:
  void SetUp() override {
    mp_get_memory_functions(&alloc_, &realloc_, &free_);
    mp_set_memory_functions(CountingAlloc, CountingRealloc, CountingFree);
  }
  void TearDown() override { mp_set_memory_functions(alloc_, realloc_, free_); }

 private:
  void* (*alloc_)(size_t) = nullptr;
  void* (*realloc_)(void*, size_t, size_t) = nullptr;
  void (*free_)(void*, size_t) = nullptr;
};

TEST_F(MfloatHeap, OrbitStepsAndOperationsAllocateNothing) {
  // A point inside the main cardioid: the orbit stays bounded for every step.
  const mfloat cR = atofm("-0.31415926535897932384626433832795028841971693993751058209749445923");
  const mfloat cI = atofm("0.49999999999999999999999999999999999999999999999999999999999999999");
  // The counter sees MPFR's allocations: decimal output allocates its string.
  allocations = 0;
  mpfr_exp_t e;
  mpfr_free_str(mpfr_get_str(nullptr, &e, 10, 80, cR.get_mpfr(), MPFR_RNDN));
  ASSERT_GT(allocations.load(), 0);

  allocations = 0;
  const mfloat TWO(2.0f), FOUR(4.0L), QUARTER(0.25f);
  mfloat zR, zI, tmp, absz, J(1.0L);
  long steps = 0;
  for (; steps < 5000 && absz < FOUR; ++steps) {
    tmp = zI * zI;
    zI = TWO * zR * zI + cI;
    absz = zR * zR + tmp;
    zR = absz - TWO * tmp + cR;
    J *= 2 * fabs(zR);
    const mfloat q = sqrt(0.5 * (fabs(zR) + QUARTER)) / (absz + FOUR);
    const mfloat m = ((TWO * q) * 317) / 320 - (-zI) * 3;
    if (m == J || m <= cR || m >= cI || m > FOUR) J = J / FOUR;
  }
  EXPECT_EQ(steps, 5000);
  EXPECT_EQ(allocations.load(), 0);
}

// Workers own their values and share nothing that arithmetic writes: every thread's orbits
// have the bits of the same orbits computed alone.
TEST(MfloatThreads, ConcurrentOrbitsGiveTheBitsOfOneThread) {
  ASSERT_TRUE(mpfr_buildopt_tls_p()) << "MPFR built without thread-local state";
  constexpr long kMaxIter = 4000;
  std::vector<Orbit> alone;
  for (const auto& p : kPoints) alone.push_back(MfloatOrbit(p, kMaxIter));

  constexpr int kThreads = 8;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(kPoints); ++i) {
          const size_t k = (i + t) % std::size(kPoints);  // threads start at different points
          const Orbit o = MfloatOrbit(kPoints[k], kMaxIter);
          const bool same = o.steps == alone[k].steps &&
                            SameBits(o.zR.get_mpfr(), alone[k].zR.get_mpfr()) &&
                            SameBits(o.zI.get_mpfr(), alone[k].zI.get_mpfr()) &&
                            SameBits(o.absz.get_mpfr(), alone[k].absz.get_mpfr());
          if (!same) ++mismatches[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
