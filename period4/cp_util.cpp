// Construction, assignment, accessors, moduli and the error handler of Complex.
#include <cmath>
#include <cstdio>

#include "period4/complex.h"
#include "platform/console.h"

namespace {

void DefaultHandler() {
  puts("\aERROR in complex object: DIVIDE BY ZERO\n");
  pc::end_program(1);
}

// Both flags exist once per thread, so a worker that defers errors does not change how other
// threads report theirs.
thread_local bool defer_errors = false;
thread_local bool error_deferred = false;

}  // namespace

// One handler shared by the whole program; it is not per thread, unlike the deferral flags.
void (*Complex::ErrorHandler)() = DefaultHandler;

// Returns normally when deferring or when the handler returns, so each caller must go on to
// produce a fallback value.
void Complex::RaiseError() {
  if (defer_errors) {
    error_deferred = true;
    return;
  }
  ErrorHandler();
}

void Complex::SetErrorHandler(void (*userHandler)()) {
  // A null handler would crash at the next error; it stands for the default instead.
  ErrorHandler = userHandler != nullptr ? userHandler : DefaultHandler;
}

namespace complex_errors {

void defer_on_this_thread(bool on) {
  defer_errors = on;
}

// Several errors since the last call collapse into one true; clearing the flag lets the next call
// report only newer ones.
bool take_deferred() {
  const bool happened = error_deferred;
  error_deferred = false;
  return happened;
}

}  // namespace complex_errors

Complex::Complex() : Real(0), Imag(0) {}

Complex::Complex(const Complex& c) : Real(c.Real), Imag(c.Imag) {}

Complex::Complex(const long double& r, const long double& i) : Real(r), Imag(i) {}

// Not explicit, so a plain real number converts to a Complex with imaginary part 0.
Complex::Complex(const long double& r) : Real(r), Imag(0) {}

void Complex::operator=(const Complex& c) {
  Real = c.Real;
  Imag = c.Imag;
}

long double real(const Complex& c) {
  return c.Real;
}

long double imag(const Complex& c) {
  return c.Imag;
}

// For 3+4i this is sqrtl(9 + 16) = 5; norm gives the 25 without the root.
long double abs(const Complex& c) {
  return sqrtl(c.Real * c.Real + c.Imag * c.Imag);
}

long double norm(const Complex& c) {
  return c.Real * c.Real + c.Imag * c.Imag;
}

// The signs of both parts select the quadrant; zero raises no error here, unlike in log.
long double arg(const Complex& c) {
  return atan2l(c.Imag, c.Real);
}
