// Arithmetic operators of Complex.
#include "period4/complex.h"

Complex Complex::operator-() const {
  return Complex(-Real, -Imag);
}

Complex operator+(const Complex& c1, const Complex& c2) {
  return Complex(c1.Real + c2.Real, c1.Imag + c2.Imag);
}

Complex operator-(const Complex& c1, const Complex& c2) {
  return Complex(c1.Real - c2.Real, c1.Imag - c2.Imag);
}

// For example (1+2i)(3+4i) = (3-8, 4+6) = (-5, 10).
Complex operator*(const Complex& c1, const Complex& c2) {
  return Complex(c1.Real * c2.Real - c1.Imag * c2.Imag, c1.Real * c2.Imag + c1.Imag * c2.Real);
}

// No scaling: den may overflow or underflow for extreme divisors.
Complex operator/(const Complex& c1, const Complex& c2) {
  const long double den = c2.Real * c2.Real + c2.Imag * c2.Imag;
  if (den == 0) {
    // Unlike /=, which keeps its left operand on a zero divisor, this gives (0, 0) once the
    // handler returns.
    Complex::RaiseError();
    return Complex(0, 0);
  }
  // Multiplies by the conjugate of c2 and divides by its squared modulus: (1+2i)/(3+4i) = (11/25,
  // 2/25) = (0.44, 0.08).
  return Complex((c1.Real * c2.Real + c1.Imag * c2.Imag) / den,
                 (c1.Imag * c2.Real - c1.Real * c2.Imag) / den);
}
