// FloatExp: a double significand with an exponent of its own, m·2^e, for the differences of
// views finer than double's range (below about 1e-300). Each operation rounds as double does,
// then renormalises; the exponent never overflows in practice (64 bits).
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <mpfr.h>

namespace deep {

class FloatExp {
 public:
  FloatExp() = default;
  FloatExp(double d) { set(d, 0); }  // implicit, like the built-in conversions
  // x rounded to 53 bits, nearest with ties to even (mpfr_get_d_2exp's rounding): read off the
  // limbs of a regular number, MPFR's call for the others.
  static FloatExp of(mpfr_srcptr x) {
    FloatExp r;
    if (mpfr_zero_p(x)) return r;
    long e = 0;
    if (!mpfr_regular_p(x)) {
      r.set(mpfr_get_d_2exp(&e, x, MPFR_RNDN), e);
      return r;
    }
    const mp_limb_t* d = x->_mpfr_d;
    const mp_size_t n = (mpfr_get_prec(x) - 1) / GMP_NUMB_BITS + 1;
    const uint64_t top = d[n - 1];  // its leading bit set; the bits below the precision are 0
    uint64_t q = top >> 11;         // 53 bits
    const bool round = (top >> 10 & 1) != 0;
    bool below = (top & 0x3ff) != 0;
    for (mp_size_t k = n - 2; k >= 0 && !below; --k) below = d[k] != 0;
    e = mpfr_get_exp(x);
    if (round && (below || (q & 1) != 0) && ++q == uint64_t{1} << 53) q >>= 1, ++e;
    r.m_ = std::ldexp(static_cast<double>(q), -53);
    if (mpfr_signbit(x)) r.m_ = -r.m_;
    r.e_ = e;
    return r;
  }

  // The value as a double: 0 below double's range, infinite above.
  double to_double() const {
    return std::ldexp(m_, static_cast<int>(std::clamp<int64_t>(e_, -4000, 4000)));
  }
  // The double nearest x, as mpfr_get_d(x, MPFR_RNDN) gives it, with x_rounded = of(x): the
  // same number wherever double's own 53 bits hold it (no second rounding), MPFR's call below.
  static double nearest_double(mpfr_srcptr x, const FloatExp& x_rounded) {
    if (x_rounded.m_ == 0 || x_rounded.e_ < -1020 || x_rounded.e_ > 1024)
      return mpfr_get_d(x, MPFR_RNDN);
    return x_rounded.to_double();
  }
  bool is_zero() const { return m_ == 0; }
  int64_t exponent() const { return e_; }  // 2^(e-1) <= |x| < 2^e; meaningless for 0

  [[gnu::always_inline]] friend FloatExp operator*(const FloatExp& a, const FloatExp& b) {
    FloatExp r;
    r.set(a.m_ * b.m_, a.e_ + b.e_);
    return r;
  }
  [[gnu::always_inline]] friend FloatExp operator+(const FloatExp& a, const FloatExp& b) {
    if (a.m_ == 0) return b;
    if (b.m_ == 0) return a;
    const int64_t d = a.e_ - b.e_;
    FloatExp r;
    if (d >= 0)
      r.set(a.m_ + (d > 64 ? 0.0 : b.m_ * down(d)), a.e_);
    else
      r.set(b.m_ + (d < -64 ? 0.0 : a.m_ * down(-d)), b.e_);
    return r;
  }
  friend FloatExp operator/(const FloatExp& a, const FloatExp& b) {
    FloatExp r;
    r.set(a.m_ / b.m_, a.e_ - b.e_);
    return r;
  }
  friend FloatExp operator-(const FloatExp& a) {
    FloatExp r = a;
    r.m_ = -r.m_;
    return r;
  }
  [[gnu::always_inline]] friend FloatExp operator-(const FloatExp& a, const FloatExp& b) {
    return a + (-b);
  }
  [[gnu::always_inline]] friend bool operator<(const FloatExp& a, const FloatExp& b) {
    return (a - b).m_ < 0;
  }
  friend FloatExp fabs(const FloatExp& a) {
    FloatExp r = a;
    r.m_ = std::fabs(r.m_);
    return r;
  }
  friend FloatExp ldexp(const FloatExp& a, int n) {
    FloatExp r = a;
    if (r.m_ != 0) r.e_ += n;
    return r;
  }

 private:
  // 2^-d for 0 <= d <= 64: a product by it scales a significand exactly, as ldexp would.
  [[gnu::always_inline]] static double down(int64_t d) {
    return std::bit_cast<double>(static_cast<uint64_t>(1023 - d) << 52);
  }

  // m·2^e with m's significand brought into [1/2, 1) as frexp does it, by its exponent field
  // (frexp itself for zeros, subnormal numbers, infinities and NaN).
  [[gnu::always_inline]] void set(double m, int64_t e) {
    const uint64_t bits = std::bit_cast<uint64_t>(m);
    const int64_t field = static_cast<int64_t>(bits >> 52 & 0x7ff);
    if (field == 0 || field == 0x7ff) [[unlikely]] {
      if (m == 0 || !std::isfinite(m)) {
        m_ = m;
        e_ = 0;
        return;
      }
      int k;
      m_ = std::frexp(m, &k);
      e_ = e + k;
      return;
    }
    m_ = std::bit_cast<double>((bits & ~(uint64_t{0x7ff} << 52)) | (uint64_t{1022} << 52));
    e_ = e + (field - 1022);
  }

  double m_ = 0;
  int64_t e_ = 0;
};

}  // namespace deep
