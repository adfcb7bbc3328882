// Comparisons of Complex: equality by parts, ordering by modulus.
#include "period4/complex.h"

// Exact comparison without tolerance: -0 equals 0, and a NaN part makes the values unequal.
int operator==(const Complex& c1, const Complex& c2) {
  return c1.Real == c2.Real && c1.Imag == c2.Imag;
}

int operator!=(const Complex& c1, const Complex& c2) {
  return c1.Real != c2.Real || c1.Imag != c2.Imag;
}

// Only moduli count: 3+4i and 5 both have modulus 5, so neither is less and both <= and >= hold,
// although == is false.
int operator<(const Complex& c1, const Complex& c2) {
  return abs(c1) < abs(c2);
}

int operator<=(const Complex& c1, const Complex& c2) {
  return abs(c1) <= abs(c2);
}

int operator>(const Complex& c1, const Complex& c2) {
  return abs(c1) > abs(c2);
}

int operator>=(const Complex& c1, const Complex& c2) {
  return abs(c1) >= abs(c2);
}
