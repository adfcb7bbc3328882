#include "deep/bigfloat.h"

#include <algorithm>
#include <climits>

#include "multiprec/decimal.h"

bigfloat::bigfloat(mpfr_prec_t prec, Unset) {
  mpfr_init2(m_, std::clamp<mpfr_prec_t>(prec, MPFR_PREC_MIN, MPFR_PREC_MAX));
}

bigfloat::bigfloat(long double v, mpfr_prec_t prec) : bigfloat(prec, Unset{}) {
  mpfr_set_ld(m_, v, MPFR_RNDN);
}

bigfloat::bigfloat(mpfr_srcptr x, mpfr_prec_t prec) : bigfloat(prec, Unset{}) {
  mpfr_set(m_, x, MPFR_RNDN);
}

bigfloat::bigfloat(const bigfloat& o) : bigfloat(o.precision(), Unset{}) {
  mpfr_set(m_, o.m_, MPFR_RNDN);
}

bigfloat::bigfloat(bigfloat&& o) noexcept : bigfloat(MPFR_PREC_MIN, Unset{}) {
  mpfr_swap(m_, o.m_);
}

bigfloat& bigfloat::operator=(const bigfloat& o) {
  if (this != &o) {
    mpfr_set_prec(m_, o.precision());
    mpfr_set(m_, o.m_, MPFR_RNDN);
  }
  return *this;
}

bigfloat& bigfloat::operator=(bigfloat&& o) noexcept {
  mpfr_swap(m_, o.m_);
  return *this;
}

bigfloat::~bigfloat() {
  mpfr_clear(m_);
}

bigfloat bigfloat::parse(const char* text, mpfr_prec_t prec) {
  bigfloat r(0.0L, prec);
  const std::string number = DecimalForMpfr(text, 1000000000LL);
  if (!number.empty()) mpfr_set_str(r.m_, number.c_str(), 10, MPFR_RNDN);
  return r;
}

long bigfloat::exponent() const {
  return mpfr_regular_p(m_) ? static_cast<long>(mpfr_get_exp(m_)) : LONG_MIN / 2;
}

bigfloat& bigfloat::operator*=(const bigfloat& b) {
  if (b.precision() > precision()) mpfr_prec_round(m_, b.precision(), MPFR_RNDN);
  mpfr_mul(m_, m_, b.m_, MPFR_RNDN);
  return *this;
}

namespace {

template <class F>
bigfloat Both(F f, const bigfloat& a, const bigfloat& b, mpfr_prec_t prec) {
  bigfloat r(0.0L, prec);
  f(const_cast<mpfr_ptr>(r.get_mpfr()), a.get_mpfr(), b.get_mpfr(), MPFR_RNDN);
  return r;
}

}  // namespace

bigfloat operator+(const bigfloat& a, const bigfloat& b) {
  return Both(mpfr_add, a, b, std::max(a.precision(), b.precision()));
}
bigfloat operator-(const bigfloat& a, const bigfloat& b) {
  return Both(mpfr_sub, a, b, std::max(a.precision(), b.precision()));
}
bigfloat operator*(const bigfloat& a, const bigfloat& b) {
  return Both(mpfr_mul, a, b, std::max(a.precision(), b.precision()));
}
bigfloat operator/(const bigfloat& a, const bigfloat& b) {
  return Both(mpfr_div, a, b, std::max(a.precision(), b.precision()));
}
bigfloat operator-(const bigfloat& a) {
  bigfloat r(a.precision(), bigfloat::Unset{});
  mpfr_neg(r.m_, a.m_, MPFR_RNDN);
  return r;
}
bigfloat operator*(const bigfloat& a, long n) {
  bigfloat r(a.precision(), bigfloat::Unset{});
  mpfr_mul_si(r.m_, a.m_, n, MPFR_RNDN);
  return r;
}
bigfloat operator/(const bigfloat& a, long n) {
  bigfloat r(a.precision(), bigfloat::Unset{});
  mpfr_div_si(r.m_, a.m_, n, MPFR_RNDN);
  return r;
}
bigfloat operator*(const bigfloat& a, double d) {
  bigfloat r(a.precision(), bigfloat::Unset{});
  mpfr_mul_d(r.m_, a.m_, d, MPFR_RNDN);
  return r;
}
bigfloat sqrt(const bigfloat& a) {
  bigfloat r(a.precision(), bigfloat::Unset{});
  mpfr_sqrt(r.m_, a.m_, MPFR_RNDN);
  return r;
}
bigfloat fabs(const bigfloat& a) {
  bigfloat r(a.precision(), bigfloat::Unset{});
  mpfr_abs(r.m_, a.m_, MPFR_RNDN);
  return r;
}

namespace {

// The digits `digits` (no sign) times 10^(exp - digits.size()) as number text: plain for
// moderate exponents, with an exponent otherwise.
std::string DecimalText(std::string digits, long exp) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const long n = static_cast<long>(digits.size());
  if (exp > -6 && exp <= 21) {
    if (exp <= 0) return "0." + std::string(static_cast<size_t>(-exp), '0') + digits;
    if (exp >= n) return digits + std::string(static_cast<size_t>(exp - n), '0');
    return digits.substr(0, static_cast<size_t>(exp)) + "." +
           digits.substr(static_cast<size_t>(exp));
  }
  std::string text = digits.substr(0, 1);
  if (n > 1) text += "." + digits.substr(1);
  return text + "e" + std::to_string(exp - 1);
}

// x (regular) with n significant digits, rounded to nearest.
std::string Digits(mpfr_srcptr x, size_t n) {
  mpfr_exp_t exp;
  char* digits = mpfr_get_str(nullptr, &exp, 10, n, x, MPFR_RNDN);
  const bool negative = digits[0] == '-';
  std::string text = (negative ? "-" : "") + DecimalText(digits + (negative ? 1 : 0), exp);
  mpfr_free_str(digits);
  return text;
}

}  // namespace

std::string shortest_text(const bigfloat& x) {
  const mpfr_srcptr m = x.get_mpfr();
  if (mpfr_zero_p(m)) return mpfr_signbit(m) ? "-0" : "0";
  if (!mpfr_number_p(m)) return mpfr_nan_p(m) ? "nan" : (mpfr_signbit(m) ? "-inf" : "inf");
  // MPFR's own count for a value of this precision always reads back exactly; the shortest
  // is found by bisection, since reading back at thousands of bits is not cheap.
  size_t low = 1, high = mpfr_get_str_ndigits(10, x.precision());
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (bigfloat::parse(Digits(m, mid).c_str(), x.precision()) == x)
      high = mid;
    else
      low = mid + 1;
  }
  return Digits(m, low);
}

std::string exact_text(mpfr_srcptr x) {
  if (mpfr_zero_p(x)) return mpfr_signbit(x) ? "-0" : "0";
  if (!mpfr_number_p(x)) return mpfr_nan_p(x) ? "nan" : (mpfr_signbit(x) ? "-inf" : "inf");
  // x = M·2^(e-p) with an integer M of p bits: below the point it has at most p - e binary
  // digits, hence as many decimal ones, and above it about 0.302·e decimal digits.
  const long p = static_cast<long>(mpfr_get_prec(x)), e = static_cast<long>(mpfr_get_exp(x));
  const long above = e > 0 ? e * 302 / 1000 + 2 : 1;
  const long below = std::max(0L, p - e);
  return Digits(x, static_cast<size_t>(above + below + 1));
}
