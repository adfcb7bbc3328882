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

#include <cstring>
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
  mfloat(long double v) noexcept;  // implicit, like the built-in conversions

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
  struct Unset {};
  explicit mfloat(Unset) noexcept {}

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
  friend mfloat atofm(const char* text);

  Limbs limbs_;
  __mpfr_struct m_;
};

inline mfloat operator+(mfloat a, const mfloat& b) noexcept {
  return mfloat::Apply(mpfr_add, a, b.get_mpfr());
}
inline mfloat operator-(mfloat a, const mfloat& b) noexcept {
  return mfloat::Apply(mpfr_sub, a, b.get_mpfr());
}
inline mfloat operator*(mfloat a, const mfloat& b) noexcept {
  return mfloat::Apply(mpfr_mul, a, b.get_mpfr());
}
inline mfloat operator/(mfloat a, const mfloat& b) noexcept {
  return mfloat::Apply(mpfr_div, a, b.get_mpfr());
}
inline mfloat operator-(mfloat a) noexcept {
  return mfloat::Apply(mpfr_neg, a);
}

// Products and quotients with an integer or a double (taken exactly). Besides the int and
// double forms the explorer uses, long and the mirrored forms exist so that no argument is
// silently converted to int: without them x * 0.5 would mean x * 0.
inline mfloat operator*(mfloat a, long n) noexcept {
  return mfloat::Apply(mpfr_mul_si, a, n);
}
inline mfloat operator*(long n, mfloat a) noexcept {
  return mfloat::Apply(mpfr_mul_si, a, n);
}
inline mfloat operator*(mfloat a, int n) noexcept {
  return mfloat::Apply(mpfr_mul_si, a, long{n});
}
inline mfloat operator*(int n, mfloat a) noexcept {
  return mfloat::Apply(mpfr_mul_si, a, long{n});
}
inline mfloat operator/(mfloat a, long n) noexcept {
  return mfloat::Apply(mpfr_div_si, a, n);
}
inline mfloat operator/(mfloat a, int n) noexcept {
  return mfloat::Apply(mpfr_div_si, a, long{n});
}
inline mfloat operator*(mfloat a, double d) noexcept {
  return mfloat::Apply(mpfr_mul_d, a, d);
}
inline mfloat operator*(double d, mfloat a) noexcept {
  return mfloat::Apply(mpfr_mul_d, a, d);
}
inline mfloat operator/(mfloat a, double d) noexcept {
  return mfloat::Apply(mpfr_div_d, a, d);
}

// Square root of a >= 0 (NaN for a < 0).
inline mfloat sqrt(mfloat a) noexcept {
  return mfloat::Apply(mpfr_sqrt, a);
}
inline mfloat fabs(mfloat a) noexcept {
  return mfloat::Apply(mpfr_abs, a);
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
