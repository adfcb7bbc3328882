// The period-4 component test, its square root and inverse hyperbolic sine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <thread>
#include <vector>

#include "period4/period4.h"

namespace {

using Std = std::complex<long double>;

struct Point {
  long double cR, cI;
  int expected;  // 0 = inside a period-4 component
};

TEST(OutPeriod4, ClassifiesKnownPoints) {
  const Point points[] = {
      {0, 0, 1},
      {-0.75L, 0, 1},
      {0.25L, 0, 1},
      {-2, 0, 1},
      {-1.75L, 0, 1},
      {0.35L, 0.35L, 1},
      {-0.16L, 1.04L, 1},
      {-1, 0, 1},
      {-1.31L, 0, 0},
      {0.3L, 0.5L, 0},
      {0.3L, -0.5L, 0},
      {-1.9408L, 0, 0},
      {0.2822713908L, 0.5300606175L, 0},
      {0.2822713908L, -0.5300606175L, 0},
      {-1.3107026413L, 0, 0},
      {-1.9407998065L, 0, 0},
      {-0.1565201668L, 1.0322471089L, 0},
      {-0.1565201668L, -1.0322471089L, 0},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(testing::Message() << p.cR << "," << p.cI);
    EXPECT_EQ(out_period_4(p.cR, p.cI), p.expected);
    long double absL[3];
    EXPECT_EQ(out_period_4_moduli(p.cR, p.cI, absL), p.expected);
  }
}

TEST(OutPeriod4, SmallestModulusOfTheThreeCycles) {
  struct Row {
    long double cR, cI, smallest, tol;
  };
  const Row rows[] = {
      {-1.31L, 0, 0.0015L, 0.00005L},
      {0.3L, 0.5L, 0.1019L, 0.00005L},
      {0.3L, -0.5L, 0.1019L, 0.00005L},
      {-0.16L, 1.04L, 0.164L, 0.0005L},
      {0.2822713908L, 0.5300606175L, 0, 1e-8L},
      {-1.3107026413L, 0, 0, 1e-8L},
      {-1.9407998065L, 0, 0, 1e-8L},
      {-0.1565201668L, -1.0322471089L, 0, 1e-8L},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.cR << "," << r.cI);
    long double absL[3];
    out_period_4_moduli(r.cR, r.cI, absL);
    EXPECT_NEAR(*std::min_element(absL, absL + 3), r.smallest, r.tol);
  }
  long double absL[3];
  EXPECT_EQ(out_period_4_moduli(0, 0, absL), 1);  // every 4-cycle of c = 0 has multiplier 16
  for (long double m : absL) EXPECT_NEAR(m, 2, 1e-17L);
  EXPECT_EQ(out_period_4_moduli(-0.75L, 0, absL), 1);
  for (long double m : absL) EXPECT_TRUE(std::isnan(m));
}

// z -> z^2 + c applied n times to z.
Std Iterate(Std z, Std c, int n) {
  for (int i = 0; i < n; i++) z = z * z + c;
  return z;
}

// Multiplier of the 4-cycle through z: the product of 2z along the cycle.
Std Multiplier4(Std z, Std c) {
  Std m = 1;
  for (int j = 0; j < 4; j++) {
    m *= 2.0L * z;
    z = z * z + c;
  }
  return m;
}

// |lambda/8| of the three 4-cycles, found from the cycle points themselves: the 16 roots of
// f^4(z) - z by Durand-Kerner and Newton, less the four of period 1 or 2.
std::vector<long double> CycleModuliByRoots(Std c) {
  const int n = 16;
  std::vector<Std> roots(n);
  for (int k = 0; k < n; k++) roots[k] = std::pow(Std(0.4L, 0.9L), k) * 1.5L;
  auto p = [&](Std z) { return Iterate(z, c, 4) - z; };
  for (int iter = 0; iter < 2000; iter++) {
    for (int k = 0; k < n; k++) {
      Std den = 1;
      for (int j = 0; j < n; j++)
        if (j != k) den *= roots[k] - roots[j];
      roots[k] -= p(roots[k]) / den;
    }
  }
  std::vector<long double> moduli;
  for (Std z : roots) {
    for (int i = 0; i < 5; i++) z -= p(z) / (Multiplier4(z, c) - 1.0L);
    if (std::abs(Iterate(z, c, 2) - z) < 1e-8L) continue;
    moduli.push_back(std::abs(Multiplier4(z, c)) / 8);
  }
  std::sort(moduli.begin(), moduli.end());
  return moduli;
}

TEST(OutPeriod4, ModuliMatchTheCyclesFoundFromTheirPoints) {
  const Std params[] = {{0.3L, 0.5L},  {-1.31L, 0},      {0.35L, 0.35L}, {-0.16L, 1.04L},
                        {0.1L, -0.7L}, {-1.9408L, 0.0L}, {-0.6L, 0.2L},  {0.2L, 0.9L}};
  for (const Std& c : params) {
    SCOPED_TRACE(testing::Message() << c);
    const std::vector<long double> want = CycleModuliByRoots(c);
    ASSERT_EQ(want.size(), 12u);
    long double got[3];
    out_period_4_moduli(c.real(), c.imag(), got);
    std::sort(got, got + 3);
    for (int k = 0; k < 3; k++) {
      for (int j = 0; j < 4; j++) EXPECT_NEAR(got[k], want[4 * k + j], 1e-12L * (1 + got[k]));
    }
  }
}

// Over a grid of the default view, the test agrees with iterating the orbit until it settles:
// inside exactly where the orbit settles on an attracting 4-cycle. Points whose multiplier is
// too close to 1 to settle quickly are left out.
TEST(OutPeriod4, AgreesWithOrbitIterationOverTheDefaultView) {
  int inside = 0, checked = 0;
  for (int row = 0; row <= 90; row++) {
    for (int col = 0; col <= 120; col++) {
      const Std c(-2.25L + 3.0L * col / 120, -1.125L + 2.25L * row / 90);
      Std z = 0;
      bool escaped = false;
      for (int i = 0; i < 4000 && !escaped; i++) {
        z = z * z + c;
        escaped = std::norm(z) > 4;
      }
      int expected;
      if (escaped) {
        expected = 1;
      } else {
        int period = 0;
        for (int p = 1; p <= 8 && period == 0; p++)
          if (std::abs(Iterate(z, c, p) - z) < 1e-9L) period = p;
        if (period == 0) continue;
        const long double m = std::abs(Multiplier4(z, c));
        if (period == 4 && m > 0.95L && m < 1.05L) continue;
        expected = (period == 4 && m < 1) ? 0 : 1;
      }
      SCOPED_TRACE(testing::Message() << c);
      EXPECT_EQ(out_period_4(c.real(), c.imag()), expected);
      checked++;
      if (expected == 0) inside++;
    }
  }
  EXPECT_GT(checked, 10000);
  EXPECT_GT(inside, 30);
}

TEST(Sqrtc, PrincipalRootAndZero) {
  struct Row {
    Complex c;
    long double re, im;
  };
  const Row rows[] = {
      {Complex(0, 0), 0, 0},   {Complex(-4, 0), 0, 2}, {Complex(-4, -0.0L), 0, 2},
      {Complex(0, -2), 1, -1}, {Complex(4, 0), 2, 0},  {Complex(-3, -4), 1, -2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << real(r.c) << "," << imag(r.c));
    const Complex s = sqrtc(r.c);
    EXPECT_EQ(real(s), r.re);
    EXPECT_EQ(imag(s), r.im);
  }
}

TEST(Asinh, PrincipalInverseHyperbolicSine) {
  Complex a = asinh(Complex(0, 0));
  EXPECT_EQ(real(a), 0);
  EXPECT_EQ(imag(a), 0);
  a = asinh(Complex(-2, 0));
  EXPECT_NEAR(real(a), -1.4436354751788L, 1e-13L);
  EXPECT_EQ(imag(a), 0);
  const Std points[] = {{0.5L, 0.25L}, {-1.5L, 0.5L}, {2, -0.75L}, {-0.3L, -0.2L}};
  for (const Std& p : points) {
    SCOPED_TRACE(testing::Message() << p);
    const Complex got = asinh(Complex(p.real(), p.imag()));
    const Std want = std::asinh(p);
    EXPECT_NEAR(real(got), want.real(), 1e-16L);
    EXPECT_NEAR(imag(got), want.imag(), 1e-16L);
  }
}

// Just left of -3/4 the sum inside the logarithm of asinh cancels to zero, so the test meets
// the logarithm of zero.
constexpr long double kLogOfZeroR = -0.7500001L;

int handler_calls = 0;
void CountingHandler() {
  ++handler_calls;
}

TEST(OutPeriod4, LogarithmOfZeroIsDeferredOnAWorkerAndReportedOnTheMainThread) {
  bool deferred = false;
  std::thread worker([&] {
    complex_errors::defer_on_this_thread(true);
    out_period_4(kLogOfZeroR, 0);
    deferred = complex_errors::take_deferred();
  });
  worker.join();
  EXPECT_TRUE(deferred);

  handler_calls = 0;
  Complex::SetErrorHandler(CountingHandler);
  out_period_4(kLogOfZeroR, 0);
  Complex::SetErrorHandler(nullptr);
  EXPECT_EQ(handler_calls, 1);
  EXPECT_FALSE(complex_errors::take_deferred());
}

}  // namespace
