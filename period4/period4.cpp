// Period-4 component test.
//
// The sums s of the three 4-cycles of z -> z^2 + c are the roots of s^3 + (4c + 3)s + 4 = 0,
// and each cycle's multiplier satisfies lambda/8 = c*s*(s + 1) + 2c^2 + 2c + 2. The cubic is
// solved by the hyperbolic-sine method: with X = 2*sqrt((4c + 3)/3), s = X*sinh(theta_k),
// theta_k = asinh(-16/X^3)/3 + k*(2*pi/3)*i. A cycle attracts when |lambda/8| < 1/8.
// Every step is one Complex operation, in this order.
#include <cmath>

#include "period4/period4.h"

namespace {

// The test proper. Without absL it stops at the first attracting cycle; with absL it
// examines all three and stores their moduli.
int period_4_test(long double cR, long double cI, long double* absL) {
  const Complex ZERO(0, 0);
  const Complex ONE(1, 0);
  const Complex TWO(2, 0);
  const Complex THREE(3, 0);
  const Complex FOUR(4, 0);
  const Complex MINUS_SIXTEEN(-16, 0);

  if (absL != nullptr) absL[0] = absL[1] = absL[2] = NAN;

  const Complex Mu(cR, cI);
  const Complex Y(0, static_cast<long double>(2.0943951023931957));  // 2*pi/3 as a double
  const Complex X = TWO * sqrtc(((FOUR * Mu) + THREE) / THREE);
  if (X == ZERO) return 1;  // c = -3/4
  const Complex X3 = asinh(MINUS_SIXTEEN / ((X * X) * X)) / THREE;
  const Complex Mu1 = ((TWO * (Mu + ONE)) * Mu) + TWO;

  int inside = 1;
  for (int k = 0; k < 3; k++) {
    const Complex Z = X3 + Complex(k, 0) * Y;
    const Complex W = exp(Z);
    const Complex F = (X * (W - ONE / W)) / TWO;
    const Complex L = ((Mu * (F + ONE)) * F) + Mu1;
    const long double modulus = abs(L);
    if (absL != nullptr) absL[k] = modulus;
    if (modulus < 0.125L) {
      inside = 0;
      if (absL == nullptr) break;
    }
  }
  return inside;
}

}  // namespace

int out_period_4(long double cR, long double cI) {
  return period_4_test(cR, cI, nullptr);
}

int out_period_4_moduli(long double cR, long double cI, long double absL[3]) {
  return period_4_test(cR, cI, absL);
}

// The same algorithm as sqrtj: zero first, then the two cancellation-free cases.
Complex sqrtc(Complex c) {
  return sqrtj(c);
}

Complex asinh(Complex s) {
  const Complex ONE(1, 0);
  return log(s + sqrtc((s * s) + ONE));
}
