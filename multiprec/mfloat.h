// mfloat: a binary floating-point value of 16·N significant bits (N mantissa words, 1..15,
// default 15 = 240 bits) over one GNU MPFR number.
//
// The significand limbs live inside the object (MPFR's custom-allocation interface), so an
// mfloat owns no heap memory and temporaries cost only their arithmetic. Every arithmetic
// operation rounds to nearest at the object's precision, as one MPFR call would; negation,
// absolute value, comparison and the conversion from long double are exact. At 240 bits,
// sums, differences, products (also by an integer or a double), quotients by an integer or a
// double, negation, absolute value and comparison of regular numbers are done by the
// fixed-size kernel of fixed240.h on the same limbs: the same results, several times faster.
// Everything else (zeros, infinities, NaN, other precisions, quotients of two numbers,
// square roots, text) is MPFR's.
//
// Precision: a number made from a long double or from text may be given its precision;
// without one (and a number made from nothing) it takes the default that SETMANTISSAWORDS
// sets. Copies are exact (they keep the source's precision), and the result of an operation
// has the precision of its mfloat operand (the left one for two mfloat operands).
//
// Objects share nothing, and the operations write no shared state, so threads may compute
// concurrently on values they own.
#pragma once

#include <mpfr.h>

// Before the fabs and sqrt overloads below: GCC keeps the double ones as its builtins (one
// instruction, not a call) only when <cmath> declares them first.
#include <cmath>
#include <cstring>
#include <iosfwd>

#include "multiprec/fixed240.h"

// Number of 16-bit mantissa words given to new numbers made without a precision (initially
// 15).
int GETMANTISSAWORDS();
// Sets it; values above 15 are taken as 15, below 1 as 1. Call it before starting threads
// that create numbers.
void SETMANTISSAWORDS(int words);

class mfloat {
 public:
  static constexpr int kMaxWords = 15;
  static constexpr mpfr_prec_t kMaxPrec = 16 * kMaxWords;

  mfloat() noexcept;  // 0
  // Exact for every long double (its 64-bit significand fits in 240 bits).
  mfloat(long double v) noexcept;  // implicit, like the built-in conversions
  // v rounded to `prec` bits (taken within 1..240); exact from 64 bits on.
  mfloat(long double v, mpfr_prec_t prec) noexcept;

  mfloat(const mfloat& o) noexcept { CopyFrom(o); }
  mfloat(mfloat&& o) noexcept { CopyFrom(o); }
  mfloat& operator=(const mfloat& o) noexcept {
    CopyFrom(o);
    return *this;
  }
  mfloat& operator=(mfloat&& o) noexcept {
    CopyFrom(o);
    return *this;
  }
  ~mfloat() = default;

  mfloat& operator*=(const mfloat& b) noexcept {
    if (!fixed240::Mul(&m_, &m_, &b.m_)) mpfr_mul(&m_, &m_, &b.m_, MPFR_RNDN);
    return *this;
  }

  // x at its own precision when that is at most 240 bits (exact), otherwise rounded to 240.
  static mfloat from_mpfr(mpfr_srcptr x) noexcept;

  // The underlying MPFR number, read only.
  mpfr_srcptr get_mpfr() const noexcept { return &m_; }
  // The same for a kernel that writes a regular number of this number's precision in place.
  mpfr_ptr kernel_mpfr() noexcept { return &m_; }

 private:
  static constexpr int kLimbs =
      static_cast<int>(mpfr_custom_get_size(kMaxPrec) / sizeof(mp_limb_t));
  struct Limbs {
    mp_limb_t w[kLimbs];
  };

  // The result of one MPFR call f(r, a, args..., MPFR_RNDN), with r at a's precision. r is
  // returned without a copy; the call sets its value.
  template <class F, class... Args>
  static mfloat Apply(F f, const mfloat& a, Args... args) noexcept {
    mfloat r(Unset{});
    mpfr_custom_init(r.limbs_.w, a.m_._mpfr_prec);
    mpfr_custom_init_set(&r.m_, MPFR_ZERO_KIND, 0, a.m_._mpfr_prec, r.limbs_.w);
    f(&r.m_, &a.m_, args..., MPFR_RNDN);
    return r;
  }
  // The same result from kernel(r, a, args...) when the kernel takes the operands, otherwise
  // from f.
  template <class K, class F, class... Args>
  static mfloat Apply(K kernel, F f, const mfloat& a, Args... args) noexcept {
    mfloat r(Unset{});
    r.m_._mpfr_prec = a.m_._mpfr_prec;
    r.m_._mpfr_d = r.limbs_.w;
    if (kernel(&r.m_, &a.m_, args...)) return r;
    mpfr_custom_init_set(&r.m_, MPFR_ZERO_KIND, 0, a.m_._mpfr_prec, r.limbs_.w);
    f(&r.m_, &a.m_, args..., MPFR_RNDN);
    return r;
  }
  struct Unset {};
  explicit mfloat(Unset) noexcept {}
  // Zero of `prec` bits.
  void InitZero(mpfr_prec_t prec) noexcept;

  // Takes o's precision, sign, exponent and limbs (what mpfr_custom_init_set stores), with
  // the number pointing at our own limbs. The limbs of 0, infinity and NaN may never have
  // been written; they are copied as bytes.
  void CopyFrom(const mfloat& o) noexcept {
    std::memmove(limbs_.w, o.limbs_.w, sizeof limbs_.w);
    m_._mpfr_prec = o.m_._mpfr_prec;
    m_._mpfr_sign = o.m_._mpfr_sign;
    m_._mpfr_exp = o.m_._mpfr_exp;
    m_._mpfr_d = limbs_.w;
  }

  friend mfloat operator+(mfloat a, const mfloat& b) noexcept;
  friend mfloat operator-(mfloat a, const mfloat& b) noexcept;
  friend mfloat operator*(mfloat a, const mfloat& b) noexcept;
  friend mfloat operator/(mfloat a, const mfloat& b) noexcept;
  friend mfloat operator-(mfloat a) noexcept;
  friend mfloat operator*(mfloat a, long n) noexcept;
  friend mfloat operator*(long n, mfloat a) noexcept;
  friend mfloat operator*(mfloat a, int n) noexcept;
  friend mfloat operator*(int n, mfloat a) noexcept;
  friend mfloat operator/(mfloat a, long n) noexcept;
  friend mfloat operator/(mfloat a, int n) noexcept;
  friend mfloat operator*(mfloat a, double d) noexcept;
  friend mfloat operator*(double d, mfloat a) noexcept;
  friend mfloat operator/(mfloat a, double d) noexcept;
  friend mfloat sqrt(mfloat a) noexcept;
  friend mfloat fabs(mfloat a) noexcept;
  friend mfloat atofm(const char* text, mpfr_prec_t prec);
  friend bool orbit_step_240(mfloat& zR, mfloat& zI, mfloat& absz, const mfloat& cR,
                             const mfloat& cI, const mfloat& TWO) noexcept;

  Limbs limbs_;
  __mpfr_struct m_;
};

inline mfloat operator+(mfloat a, const mfloat& b) noexcept {
  return mfloat::Apply(fixed240::Add, mpfr_add, a, b.get_mpfr());
}
inline mfloat operator-(mfloat a, const mfloat& b) noexcept {
  return mfloat::Apply(fixed240::Sub, mpfr_sub, a, b.get_mpfr());
}
inline mfloat operator*(mfloat a, const mfloat& b) noexcept {
  return mfloat::Apply(fixed240::Mul, mpfr_mul, a, b.get_mpfr());
}
inline mfloat operator/(mfloat a, const mfloat& b) noexcept {
  return mfloat::Apply(mpfr_div, a, b.get_mpfr());
}
inline mfloat operator-(mfloat a) noexcept {
  return mfloat::Apply(fixed240::Neg, mpfr_neg, a);
}

// Products and quotients with an integer or a double (taken exactly). Besides the int and
// double forms the explorer uses, long and the mirrored forms exist so that no argument is
// silently converted to int: without them x * 0.5 would mean x * 0.
inline mfloat operator*(mfloat a, long n) noexcept {
  return mfloat::Apply(fixed240::MulSi, mpfr_mul_si, a, n);
}
inline mfloat operator*(long n, mfloat a) noexcept {
  return mfloat::Apply(fixed240::MulSi, mpfr_mul_si, a, n);
}
inline mfloat operator*(mfloat a, int n) noexcept {
  return mfloat::Apply(fixed240::MulSi, mpfr_mul_si, a, long{n});
}
inline mfloat operator*(int n, mfloat a) noexcept {
  return mfloat::Apply(fixed240::MulSi, mpfr_mul_si, a, long{n});
}
inline mfloat operator/(mfloat a, long n) noexcept {
  return mfloat::Apply(fixed240::DivSi, mpfr_div_si, a, n);
}
inline mfloat operator/(mfloat a, int n) noexcept {
  return mfloat::Apply(fixed240::DivSi, mpfr_div_si, a, long{n});
}
inline mfloat operator*(mfloat a, double d) noexcept {
  return mfloat::Apply(fixed240::MulD, mpfr_mul_d, a, d);
}
inline mfloat operator*(double d, mfloat a) noexcept {
  return mfloat::Apply(fixed240::MulD, mpfr_mul_d, a, d);
}
inline mfloat operator/(mfloat a, double d) noexcept {
  return mfloat::Apply(fixed240::DivD, mpfr_div_d, a, d);
}

// Square root of a >= 0 (NaN for a < 0).
inline mfloat sqrt(mfloat a) noexcept {
  return mfloat::Apply(mpfr_sqrt, a);
}
inline mfloat fabs(mfloat a) noexcept {
  return mfloat::Apply(fixed240::Abs, mpfr_abs, a);
}

// The kernel's a <=> b when it takes both numbers.
[[gnu::always_inline]] inline bool KernelOrder(const mfloat& a, const mfloat& b,
                                               int& order) noexcept {
  if (!fixed240::Takes(a.get_mpfr()) || !fixed240::Takes(b.get_mpfr())) return false;
  order = fixed240::Compare(a.get_mpfr(), b.get_mpfr());
  return true;
}

[[gnu::always_inline]] inline bool operator==(const mfloat& a, const mfloat& b) noexcept {
  int o;
  return KernelOrder(a, b, o) ? o == 0 : mpfr_equal_p(a.get_mpfr(), b.get_mpfr()) != 0;
}
[[gnu::always_inline]] inline bool operator<(const mfloat& a, const mfloat& b) noexcept {
  int o;
  return KernelOrder(a, b, o) ? o < 0 : mpfr_less_p(a.get_mpfr(), b.get_mpfr()) != 0;
}
[[gnu::always_inline]] inline bool operator<=(const mfloat& a, const mfloat& b) noexcept {
  int o;
  return KernelOrder(a, b, o) ? o <= 0 : mpfr_lessequal_p(a.get_mpfr(), b.get_mpfr()) != 0;
}
[[gnu::always_inline]] inline bool operator>(const mfloat& a, const mfloat& b) noexcept {
  int o;
  return KernelOrder(a, b, o) ? o > 0 : mpfr_greater_p(a.get_mpfr(), b.get_mpfr()) != 0;
}
[[gnu::always_inline]] inline bool operator>=(const mfloat& a, const mfloat& b) noexcept {
  int o;
  return KernelOrder(a, b, o) ? o >= 0 : mpfr_greaterequal_p(a.get_mpfr(), b.get_mpfr()) != 0;
}

// One Mandelbrot orbit step at 240 bits in the kernel, without temporaries:
//   tmp = zI·zI;  zI = TWO·zR·zI + cI;  absz = zR·zR + tmp;  zR = absz − TWO·tmp + cR;
// every operation rounded as in that expression, so the results are the expression's. Returns
// false, changing nothing, unless zR and zI are regular 240-bit numbers, cR and cI regular
// 240-bit numbers or zeros, absz has 240 bits and TWO is 2; then the expression is the way.
inline bool orbit_step_240(mfloat& zR, mfloat& zI, mfloat& absz, const mfloat& cR, const mfloat& cI,
                           const mfloat& TWO) noexcept {
  using namespace fixed240;
  if (!Takes(&zR.m_) || !Takes(&zI.m_) || !IsTwo(&TWO.m_) || absz.m_._mpfr_prec != fixed240::kPrec)
    return false;
  const bool no_cR = mpfr_zero_p(&cR.m_), no_cI = mpfr_zero_p(&cI.m_);
  if ((!no_cR && !Takes(&cR.m_)) || (!no_cI && !Takes(&cI.m_))) return false;

  const Num r = Load(&zR.m_), i = Load(&zI.m_);
  Num tmp, twice_r, product, new_i, square, new_abs, twice_tmp, difference, new_r;
  if (!Square(i, 1, tmp) || !Scale(r, 1, twice_r) || !MultiplyGeneral(twice_r, i, product))
    return false;
  // x + 0 is x for a regular x.
  if (no_cI) {
    new_i = product;
  } else if (!AddSigned(product, Load(&cI.m_), cI.m_._mpfr_sign, new_i)) {
    return false;
  }
  if (!Square(r, 1, square) || !AddSigned(square, tmp, 1, new_abs) || !Scale(tmp, 1, twice_tmp) ||
      !AddSigned(new_abs, twice_tmp, -1, difference))
    return false;
  if (no_cR) {
    new_r = difference;
  } else if (!AddSigned(difference, Load(&cR.m_), cR.m_._mpfr_sign, new_r)) {
    return false;
  }
  Put(&zI.m_, new_i);
  Put(&absz.m_, new_abs);
  Put(&zR.m_, new_r);
  return true;
}

// Decimal number text to mfloat: blanks and tabs, an optional sign, digits with at most one
// point, an optional exponent ("e" or "E", optional sign, digits; a digit is taken only while
// the exponent read so far is below 1000). Every digit counts; the result is correctly
// rounded. Text without a digit gives 0; reading stops at the first character that does not
// fit, and the number read so far is the result. The number has `prec` bits (taken within
// 1..240), or the default precision.
mfloat atofm(const char* text, mpfr_prec_t prec);
mfloat atofm(const char* text);

// Writes the number under the stream's precision and its fixed, scientific, uppercase,
// showpos and showpoint flags; at most 84 characters (the stream's width pads as for text).
std::ostream& operator<<(std::ostream& os, const mfloat& x);
