// Exponential and principal logarithm of Complex.
#include <cmath>

#include "period4/complex.h"

Complex exp(const Complex& c) {
  const long double X = expl(c.Real);
  return Complex(cosl(c.Imag) * X, sinl(c.Imag) * X);
}

// The real part is the log of the modulus, the imaginary part the angle; a modulus that underflows
// to zero also counts as zero.
Complex log(const Complex& c) {
  const long double hypot = abs(c);
  if (hypot <= 0) {
    Complex::RaiseError();
    return Complex(0, 0);
  }
  return Complex(logl(hypot), atan2l(c.Imag, c.Real));
}
