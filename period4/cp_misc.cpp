// Polar construction, conjugate and printing of Complex.
#include <cmath>
#include <cstdio>

#include "period4/complex.h"

Complex polar(long double radius, long double theta) {
  return Complex(radius * cosl(theta), radius * sinl(theta));
}

Complex conj(const Complex& c) {
  return Complex(c.Real, -c.Imag);
}

int Complex::Print() const {
  int out_len = printf("(%g", static_cast<double>(Real));
  // A negative number brings its own minus sign from printf, so only the plus is written here; (1,
  // 2) prints as (1+2) and returns 5.
  if (!(Imag < 0)) {
    putchar('+');
    out_len += 1;
  }
  out_len += printf("%g)", static_cast<double>(Imag));
  return out_len;
}
