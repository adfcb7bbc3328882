// General power and the two square roots of Complex.
#include <cmath>

#include "period4/complex.h"

Complex pow(const Complex& c, const Complex& power) {
  if (power.Real == 0 && power.Imag == 0) return Complex(1, 0);
  if (c.Real == 0 && c.Imag == 0) {
    Complex::RaiseError();
    return Complex(0, 0);
  }
  return exp(log(c) * power);
}

// Through pow, so the square root of zero calls the error handler.
Complex sqrt(const Complex& c) {
  return pow(c, Complex(0.5L, 0));
}

// Principal square root without cancellation; its real part is never negative.
Complex sqrtj(const Complex& c) {
  const long double h = abs(c);
  if (h == 0) return Complex(0, 0);
  const long double a = c.Real;
  const long double b = c.Imag;
  if (a > 0) {
    const long double s = sqrtl((a + h) * 0.5L);
    return Complex(s, 0) * Complex(1, b / (a + h));
  }
  long double t = sqrtl((h - a) * 0.5L);
  if (b < 0) t = -t;
  return Complex(t, 0) * Complex(b / (h - a), 1);
}
