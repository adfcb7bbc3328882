// Circular and hyperbolic functions of Complex.
#include <cmath>

#include "period4/complex.h"

// Splits the argument into real functions: cos(a+bi) = cos a cosh b - i sin a sinh b.
Complex cos(const Complex& c) {
  return Complex(cosl(c.Real) * coshl(c.Imag), -sinl(c.Real) * sinhl(c.Imag));
}

Complex sin(const Complex& c) {
  return Complex(sinl(c.Real) * coshl(c.Imag), cosl(c.Real) * sinhl(c.Imag));
}

// Goes through the complex division, so a cosine of exactly zero raises the error there and yields
// (0, 0).
Complex tan(const Complex& c) {
  return sin(c) / cos(c);
}

Complex cosh(const Complex& c) {
  return Complex(cosl(c.Imag) * coshl(c.Real), sinl(c.Imag) * sinhl(c.Real));
}

Complex sinh(const Complex& c) {
  return Complex(cosl(c.Imag) * sinhl(c.Real), sinl(c.Imag) * coshl(c.Real));
}

// A zero cosh is handled by the division, as in tan.
Complex tanh(const Complex& c) {
  return sinh(c) / cosh(c);
}
