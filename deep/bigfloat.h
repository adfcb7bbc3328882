// bigfloat: a binary floating-point value over one GNU MPFR number of any precision, each
// value with its own. FATHOM computes at the precision its view needs, which may be thousands
// of bits.
//
// Every operation rounds to nearest: a result of two bigfloat operands has the larger of
// their precisions, a result with an integer or a double operand the bigfloat's. Conversions
// from long double (and so from integers) are exact at their default of 64 bits; copies keep
// the source's precision. Values share nothing, so threads may compute on values they own.
#pragma once

#include <mpfr.h>

// Before the fabs and sqrt overloads below: GCC keeps the double ones as its builtins (one
// instruction, not a call) only when <cmath> declares them first.
#include <cmath>
#include <string>

#include "multiprec/decimal.h"

class bigfloat {
 public:
  bigfloat() : bigfloat(0.0L) {}
  bigfloat(long double v, mpfr_prec_t prec = 64);  // implicit, like the built-in conversions
  // x rounded to `prec` bits.
  bigfloat(mpfr_srcptr x, mpfr_prec_t prec);
  bigfloat(const bigfloat& o);
  bigfloat(bigfloat&& o) noexcept;
  bigfloat& operator=(const bigfloat& o);
  bigfloat& operator=(bigfloat&& o) noexcept;
  ~bigfloat();

  // Decimal text (the syntax of atofm, with exponents of any size up to 10^9) rounded once to
  // `prec` bits; 0 for text without a digit.
  static bigfloat parse(const char* text, mpfr_prec_t prec);

  mpfr_prec_t precision() const { return mpfr_get_prec(m_); }
  mpfr_srcptr get_mpfr() const { return m_; }
  // The number itself, for MPFR calls that write it in place (its precision is kept).
  mpfr_ptr raw() { return m_; }
  bigfloat rounded(mpfr_prec_t prec) const { return bigfloat(m_, prec); }
  long exponent() const;  // e with 2^(e-1) <= |x| < 2^e; a very negative value for 0
  double to_double() const { return mpfr_get_d(m_, MPFR_RNDN); }

  bigfloat& operator*=(const bigfloat& b);

 private:
  struct Unset {};
  explicit bigfloat(mpfr_prec_t prec, Unset);

  friend bigfloat operator+(const bigfloat& a, const bigfloat& b);
  friend bigfloat operator-(const bigfloat& a, const bigfloat& b);
  friend bigfloat operator*(const bigfloat& a, const bigfloat& b);
  friend bigfloat operator/(const bigfloat& a, const bigfloat& b);
  friend bigfloat operator-(const bigfloat& a);
  friend bigfloat operator*(const bigfloat& a, long n);
  friend bigfloat operator/(const bigfloat& a, long n);
  friend bigfloat operator*(const bigfloat& a, double d);
  friend bigfloat sqrt(const bigfloat& a);
  friend bigfloat fabs(const bigfloat& a);

  mpfr_t m_;
};

bigfloat operator+(const bigfloat& a, const bigfloat& b);
bigfloat operator-(const bigfloat& a, const bigfloat& b);
bigfloat operator*(const bigfloat& a, const bigfloat& b);
bigfloat operator/(const bigfloat& a, const bigfloat& b);
bigfloat operator-(const bigfloat& a);
bigfloat operator*(const bigfloat& a, long n);
bigfloat operator/(const bigfloat& a, long n);
bigfloat operator*(const bigfloat& a, double d);
inline bigfloat operator*(long n, const bigfloat& a) {
  return a * n;
}
inline bigfloat operator*(const bigfloat& a, int n) {
  return a * long{n};
}
inline bigfloat operator*(int n, const bigfloat& a) {
  return a * long{n};
}
inline bigfloat operator/(const bigfloat& a, int n) {
  return a / long{n};
}
inline bigfloat operator*(double d, const bigfloat& a) {
  return a * d;
}
bigfloat sqrt(const bigfloat& a);
bigfloat fabs(const bigfloat& a);

// Whether orbit_step_in_place may take the whole-limb kernel (benchmarks turn it off to compare
// it with MPFR's calls). Set before threads start.
inline bool allow_whole_limbs = true;

// The explorers' orbit step on bigfloat numbers of one precision, computed in place: the same
// operations, each rounded as in the expression, without a temporary number per operation.
//   tmp = zI·zI;  zI = (TWO·zR)·zI + cI;  absz = zR·zR + tmp;  zR = (absz − TWO·tmp) + cR
// At a whole number of limbs up to whole_limbs::kMostLimbs, with TWO = 2, the kernel of
// whole_limbs.h does it. False, changing nothing, when the numbers' precisions differ.
bool orbit_step_in_place(bigfloat& zR, bigfloat& zI, bigfloat& absz, const bigfloat& cR,
                         const bigfloat& cI, const bigfloat& TWO);

inline bool operator==(const bigfloat& a, const bigfloat& b) {
  return mpfr_equal_p(a.get_mpfr(), b.get_mpfr()) != 0;
}
inline bool operator<(const bigfloat& a, const bigfloat& b) {
  return mpfr_less_p(a.get_mpfr(), b.get_mpfr()) != 0;
}
inline bool operator<=(const bigfloat& a, const bigfloat& b) {
  return mpfr_lessequal_p(a.get_mpfr(), b.get_mpfr()) != 0;
}
inline bool operator>(const bigfloat& a, const bigfloat& b) {
  return mpfr_greater_p(a.get_mpfr(), b.get_mpfr()) != 0;
}
inline bool operator>=(const bigfloat& a, const bigfloat& b) {
  return mpfr_greaterequal_p(a.get_mpfr(), b.get_mpfr()) != 0;
}

// The shortest decimal text that bigfloat::parse reads back at x's precision as exactly x.
std::string shortest_text(const bigfloat& x);
inline std::string fixed_text(const bigfloat& x, int decimals) {
  return FixedText(x.get_mpfr(), decimals);
}
inline double log10_abs(const bigfloat& x) {
  return Log10Abs(x.get_mpfr());
}
