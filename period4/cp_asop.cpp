// Compound assignment operators of Complex.
#include "period4/complex.h"

Complex Complex::operator+=(const Complex& c) {
  Real += c.Real;
  Imag += c.Imag;
  return *this;
}

Complex Complex::operator-=(const Complex& c) {
  Real -= c.Real;
  Imag -= c.Imag;
  return *this;
}

// The operand's parts are read before the update, so z *= z squares z.
Complex Complex::operator*=(const Complex& c) {
  const long double x = c.Real;
  const long double y = c.Imag;
  const long double OldReal = Real;
  Real = OldReal * x - Imag * y;
  Imag = OldReal * y + Imag * x;
  return *this;
}

// The operand's parts are read before the update, so z /= z gives (1, 0).
Complex Complex::operator/=(const Complex& c) {
  const long double x = c.Real;
  const long double y = c.Imag;
  const long double den = x * x + y * y;
  if (den == 0) {
    RaiseError();
    return *this;
  }
  const long double OldReal = Real;
  Real = (OldReal * x + Imag * y) / den;
  Imag = (Imag * x - OldReal * y) / den;
  return *this;
}
