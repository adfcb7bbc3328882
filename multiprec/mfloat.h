// mfloat: a binary floating-point value of 16·N significant bits (N mantissa words, 1..15,
// default 15 = 240 bits) over one GNU MPFR number.
//
// The significand limbs live inside the object (MPFR's custom-allocation interface), so an
// mfloat owns no heap memory and temporaries cost only their arithmetic. Every arithmetic
// operation is one MPFR call rounding to nearest at the object's precision; negation,
// absolute value, comparison and the conversion from long double are exact.
//
// Precision: numbers created from nothing, from a long double or from text take the
// precision set by SETMANTISSAWORDS at that moment. Copies are exact (they keep the source's
// precision), and the result of an operation has the precision of its mfloat operand (the
// left one for two mfloat operands).
//
// Objects share nothing, and the operations write no shared state, so threads may compute
// concurrently on values they own.
#pragma once

#include <mpfr.h>

#include <iosfwd>

// Number of 16-bit mantissa words given to new numbers (initially 15).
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
  mfloat(long double v) noexcept;  // NOLINT(google-explicit-constructor): a number type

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
    mpfr_mul(&m_, &m_, &b.m_, MPFR_RNDN);
    return *this;
  }

  // The underlying MPFR number, read only.
  mpfr_srcptr get_mpfr() const noexcept { return &m_; }

 private:
  static constexpr int kLimbs =
      static_cast<int>(mpfr_custom_get_size(kMaxPrec) / sizeof(mp_limb_t));
  struct Limbs {
    mp_limb_t w[kLimbs];
  };

  // Takes o's precision, sign, exponent and limbs; the number keeps pointing at our limbs.
  void CopyFrom(const mfloat& o) noexcept {
    limbs_ = o.limbs_;
    m_ = o.m_;
    mpfr_custom_move(&m_, limbs_.w);
  }

  friend mfloat operator+(mfloat a, const mfloat& b) noexcept;
  friend mfloat operator-(mfloat a, const mfloat& b) noexcept;
  friend mfloat operator*(mfloat a, const mfloat& b) noexcept;
  friend mfloat operator/(mfloat a, const mfloat& b) noexcept;
  friend mfloat operator-(mfloat a) noexcept;
  friend mfloat operator*(mfloat a, int n) noexcept;
  friend mfloat operator*(int n, mfloat a) noexcept;
  friend mfloat operator/(mfloat a, int n) noexcept;
  friend mfloat operator*(double d, mfloat a) noexcept;
  friend mfloat sqrt(mfloat a) noexcept;
  friend mfloat fabs(mfloat a) noexcept;
  friend mfloat atofm(const char* text);

  Limbs limbs_;
  __mpfr_struct m_;
};

inline mfloat operator+(mfloat a, const mfloat& b) noexcept {
  mpfr_add(&a.m_, &a.m_, &b.m_, MPFR_RNDN);
  return a;
}
inline mfloat operator-(mfloat a, const mfloat& b) noexcept {
  mpfr_sub(&a.m_, &a.m_, &b.m_, MPFR_RNDN);
  return a;
}
inline mfloat operator*(mfloat a, const mfloat& b) noexcept {
  mpfr_mul(&a.m_, &a.m_, &b.m_, MPFR_RNDN);
  return a;
}
inline mfloat operator/(mfloat a, const mfloat& b) noexcept {
  mpfr_div(&a.m_, &a.m_, &b.m_, MPFR_RNDN);
  return a;
}
inline mfloat operator-(mfloat a) noexcept {
  mpfr_neg(&a.m_, &a.m_, MPFR_RNDN);
  return a;
}
inline mfloat operator*(mfloat a, int n) noexcept {
  mpfr_mul_si(&a.m_, &a.m_, n, MPFR_RNDN);
  return a;
}
inline mfloat operator*(int n, mfloat a) noexcept {
  mpfr_mul_si(&a.m_, &a.m_, n, MPFR_RNDN);
  return a;
}
inline mfloat operator/(mfloat a, int n) noexcept {
  mpfr_div_si(&a.m_, &a.m_, n, MPFR_RNDN);
  return a;
}
// d is taken exactly.
inline mfloat operator*(double d, mfloat a) noexcept {
  mpfr_mul_d(&a.m_, &a.m_, d, MPFR_RNDN);
  return a;
}
// Square root of a >= 0 (NaN for a < 0).
inline mfloat sqrt(mfloat a) noexcept {
  mpfr_sqrt(&a.m_, &a.m_, MPFR_RNDN);
  return a;
}
inline mfloat fabs(mfloat a) noexcept {
  mpfr_abs(&a.m_, &a.m_, MPFR_RNDN);
  return a;
}

inline bool operator==(const mfloat& a, const mfloat& b) noexcept {
  return mpfr_equal_p(a.get_mpfr(), b.get_mpfr()) != 0;
}
inline bool operator<(const mfloat& a, const mfloat& b) noexcept {
  return mpfr_less_p(a.get_mpfr(), b.get_mpfr()) != 0;
}
inline bool operator<=(const mfloat& a, const mfloat& b) noexcept {
  return mpfr_lessequal_p(a.get_mpfr(), b.get_mpfr()) != 0;
}
inline bool operator>(const mfloat& a, const mfloat& b) noexcept {
  return mpfr_greater_p(a.get_mpfr(), b.get_mpfr()) != 0;
}
inline bool operator>=(const mfloat& a, const mfloat& b) noexcept {
  return mpfr_greaterequal_p(a.get_mpfr(), b.get_mpfr()) != 0;
}

// Decimal number text to mfloat: blanks and tabs, an optional sign, digits with at most one
// point, an optional exponent ("e" or "E", optional sign, digits; a digit is taken only while
// the exponent read so far is below 1000). Every digit counts; the result is correctly
// rounded. Text without a digit gives 0; reading stops at the first character that does not
// fit, and the number read so far is the result.
mfloat atofm(const char* text);

// Writes the number under the stream's precision and its fixed, scientific, uppercase,
// showpos and showpoint flags; at most 84 characters (the stream's width pads as for text).
std::ostream& operator<<(std::ostream& os, const mfloat& x);
