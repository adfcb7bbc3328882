// Complex numbers in 80-bit extended precision (long double parts).
//
// A zero divisor, and the logarithm or power of zero, call a program-wide replaceable error
// handler; when the handler returns, the operation finishes with a fixed value, mostly (0, 0).
// The default handler prints a message and ends the program with status 1.
#pragma once

class Complex {
 public:
  Complex();
  Complex(const Complex& c);
  Complex(const long double& r, const long double& i);
  Complex(const long double& r);

  // Assignment returns nothing, so assignments do not chain.
  void operator=(const Complex& c);

  Complex operator-() const;

  // Compound forms update the object and return a copy of it.
  Complex operator+=(const Complex& c);
  Complex operator-=(const Complex& c);
  Complex operator*=(const Complex& c);
  Complex operator/=(const Complex& c);  // a zero divisor leaves the object unchanged

  // Writes "(re+im)" or "(re-im)" to standard output; returns the number of characters.
  int Print() const;

  // Replaces the error handler for the whole program; a null pointer restores the default.
  static void SetErrorHandler(void (*userHandler)());

  friend int operator==(const Complex& c1, const Complex& c2);
  friend int operator!=(const Complex& c1, const Complex& c2);
  friend int operator<(const Complex& c1, const Complex& c2);
  friend int operator<=(const Complex& c1, const Complex& c2);
  friend int operator>(const Complex& c1, const Complex& c2);
  friend int operator>=(const Complex& c1, const Complex& c2);

  friend Complex operator+(const Complex& c1, const Complex& c2);
  friend Complex operator-(const Complex& c1, const Complex& c2);
  friend Complex operator*(const Complex& c1, const Complex& c2);
  friend Complex operator/(const Complex& c1, const Complex& c2);

  friend Complex exp(const Complex& c);
  friend Complex log(const Complex& c);
  friend Complex pow(const Complex& c, const Complex& power);
  friend Complex sqrt(const Complex& c);
  friend Complex sqrtj(const Complex& c);

  friend Complex cos(const Complex& c);
  friend Complex sin(const Complex& c);
  friend Complex tan(const Complex& c);
  friend Complex cosh(const Complex& c);
  friend Complex sinh(const Complex& c);
  friend Complex tanh(const Complex& c);

  friend Complex polar(long double radius, long double theta);
  friend Complex conj(const Complex& c);
  friend long double real(const Complex& c);
  friend long double imag(const Complex& c);
  friend long double abs(const Complex& c);
  friend long double norm(const Complex& c);
  friend long double arg(const Complex& c);

 private:
  // Reports a zero divisor or zero argument: calls ErrorHandler, or only records the error
  // when the calling thread defers errors (see complex_errors).
  static void RaiseError();

  static void (*ErrorHandler)();

  long double Real;
  long double Imag;
};

int operator==(const Complex& c1, const Complex& c2);
int operator!=(const Complex& c1, const Complex& c2);
int operator<(const Complex& c1, const Complex& c2);
int operator<=(const Complex& c1, const Complex& c2);
int operator>(const Complex& c1, const Complex& c2);
int operator>=(const Complex& c1, const Complex& c2);

Complex operator+(const Complex& c1, const Complex& c2);
Complex operator-(const Complex& c1, const Complex& c2);
Complex operator*(const Complex& c1, const Complex& c2);
Complex operator/(const Complex& c1, const Complex& c2);

Complex exp(const Complex& c);
Complex log(const Complex& c);  // principal branch, imaginary part in (-pi, pi]
Complex pow(const Complex& c, const Complex& power);
Complex sqrt(const Complex& c);   // pow(c, 0.5): zero calls the error handler
Complex sqrtj(const Complex& c);  // principal root, zero for zero

Complex cos(const Complex& c);
Complex sin(const Complex& c);
Complex tan(const Complex& c);
Complex cosh(const Complex& c);
Complex sinh(const Complex& c);
Complex tanh(const Complex& c);

Complex polar(long double radius, long double theta);
Complex conj(const Complex& c);
long double real(const Complex& c);
long double imag(const Complex& c);
long double abs(const Complex& c);  // sqrtl(Real^2 + Imag^2), no scaling
long double norm(const Complex& c);
long double arg(const Complex& c);  // in (-pi, pi]

// Worker threads must not run the error handler. While deferral is on for the calling thread,
// an error only sets that thread's flag and the operation returns its usual value;
// take_deferred() returns the flag and clears it. Switching deferral leaves the flag as it is.
namespace complex_errors {
void defer_on_this_thread(bool on);
bool take_deferred();
}  // namespace complex_errors
