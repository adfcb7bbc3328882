#include "multiprec/mfloat.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <ostream>
#include <string>

#include "multiprec/decimal.h"

namespace {

// Mantissa words of new numbers. Written only by SETMANTISSAWORDS, read when numbers are made.
std::atomic<int> MANTISSAWORDS{mfloat::kMaxWords};

mpfr_prec_t NewPrecision() {
  return 16 * static_cast<mpfr_prec_t>(MANTISSAWORDS.load(std::memory_order_relaxed));
}

// ---- Number to text ----

constexpr int kMaxText = 84;
// "-0." followed by the decimals fills the whole text.
constexpr int kMaxDecimals = kMaxText - 3;

// The first `count` decimal digits of |x| (x regular), truncated, so exact as far as they go.
// Returns k with 10^k <= |x| < 10^(k+1).
long LeadingDigits(mpfr_srcptr x, int count, std::string& digits) {
  std::array<char, 2 * kMaxText> buf;
  mpfr_exp_t e = 0;
  mpfr_get_str(buf.data(), &e, 10, std::max(count, 2), x, MPFR_RNDZ);
  const char* d = buf.data() + (buf[0] == '-');
  digits.assign(d, d + count);
  return static_cast<long>(e) - 1;
}

long DecimalExponent(mpfr_srcptr x) {
  std::string unused;
  return LeadingDigits(x, 1, unused);
}

// Digits of the integer nearest to |x| / 10^(k + 1 - n), a tie rounded away from zero: n
// significant digits, n + 1 after a carry to the next power of ten, "0" when it rounds to 0.
// The digit after the n-th decides alone: at 5 or more |x| is at least half-way up, below 5
// it is strictly less.
std::string RoundedDigits(mpfr_srcptr x, long n) {
  if (n < 0) return "0";
  std::string d;
  LeadingDigits(x, static_cast<int>(n) + 1, d);
  const bool up = d.back() >= '5';
  d.pop_back();
  if (up) {
    auto it = d.rbegin();
    for (; it != d.rend() && *it == '9'; ++it) *it = '0';
    if (it == d.rend()) {
      d.insert(d.begin(), '1');
    } else {
      ++*it;
    }
  }
  if (d.empty()) d = "0";
  return d;
}

// |x| with `decimals` digits after the point, unstripped: "123.4500".
std::string FixedBody(mpfr_srcptr x, long k, int decimals) {
  std::string r = mpfr_zero_p(x) ? "0" : RoundedDigits(x, k + 1 + decimals);
  if (r.size() <= static_cast<size_t>(decimals)) r.insert(0, decimals + 1 - r.size(), '0');
  r.insert(r.size() - decimals, 1, '.');
  return r;
}

// |x| / 10^k with `decimals` digits after the point, unstripped, and the exponent k, raised by
// one when the rounding carries to 10.
std::string ExponentialMantissa(mpfr_srcptr x, long& k, int decimals) {
  std::string r;
  if (mpfr_zero_p(x)) {
    r.assign(decimals + 1, '0');
  } else {
    r = RoundedDigits(x, decimals + 1);
    if (r.size() > static_cast<size_t>(decimals) + 1) {
      ++k;
      r.pop_back();
    }
  }
  r.insert(1, 1, '.');
  return r;
}

std::string ExponentText(long k, bool upper) {
  std::string e = std::to_string(k < 0 ? -k : k);
  if (e.size() < 2) e.insert(0, 1, '0');
  return std::string(upper ? "E" : "e") + (k < 0 ? "-" : "+") + e;
}

// Trailing zeros of the decimals go, then a bare point.
void StripZeros(std::string& body) {
  while (body.back() == '0') body.pop_back();
  if (body.back() == '.') body.pop_back();
}

std::string FormatNumber(mpfr_srcptr x, std::ios_base::fmtflags flags, std::streamsize prec) {
  const bool upper = (flags & std::ios_base::uppercase) != 0;
  const bool point = (flags & std::ios_base::showpoint) != 0;
  if (mpfr_nan_p(x)) return upper ? "NAN" : "nan";

  const bool zero = mpfr_zero_p(x) != 0;
  std::string sign;
  if (!zero && mpfr_signbit(x)) {
    sign = "-";
  } else if (flags & std::ios_base::showpos) {
    sign = zero ? " " : "+";
  }
  if (mpfr_inf_p(x)) return sign + (upper ? "INF" : "inf");

  const int P = prec <= 0 ? 6 : static_cast<int>(std::min<std::streamsize>(prec, kMaxDecimals));
  const long room = kMaxText - static_cast<long>(sign.size());
  const long k = zero ? 0 : DecimalExponent(x);
  const auto field = flags & std::ios_base::floatfield;
  const bool fixed = field == std::ios_base::fixed;
  const bool scientific = field == std::ios_base::scientific;

  if (!scientific && (fixed || zero || k >= -4)) {
    // The integer part before rounding; a carry may add a digit, which the length check sees.
    const long int_digits = std::max(k + 1, 1L);
    long decimals = P;
    if (fixed) decimals = std::min(decimals, room - int_digits - 1);
    for (; decimals >= 0 && int_digits + 1 + decimals <= room; --decimals) {
      std::string body = FixedBody(x, k, static_cast<int>(decimals));
      if (static_cast<long>(body.size()) <= room) {
        if (!point) StripZeros(body);
        return sign + body;
      }
      if (!fixed) break;
    }
  }

  // Exponential form; the decimals shrink only when P would overflow the text.
  for (long decimals = std::min<long>(P, room - 4 - 2);; --decimals) {
    long e = k;
    std::string body = ExponentialMantissa(x, e, static_cast<int>(decimals));
    const std::string exp = ExponentText(e, upper);
    if (static_cast<long>(body.size() + exp.size()) <= room || decimals == 0) {
      if (!point) StripZeros(body);
      return sign + body + exp;
    }
  }
}

}  // namespace

int GETMANTISSAWORDS() {
  return MANTISSAWORDS.load(std::memory_order_relaxed);
}

void SETMANTISSAWORDS(int words) {
  MANTISSAWORDS.store(std::clamp(words, 1, mfloat::kMaxWords), std::memory_order_relaxed);
}

void mfloat::InitZero(mpfr_prec_t prec) noexcept {
  prec = std::clamp<mpfr_prec_t>(prec, MPFR_PREC_MIN, kMaxPrec);
  mpfr_custom_init(limbs_.w, prec);
  mpfr_custom_init_set(&m_, MPFR_ZERO_KIND, 0, prec, limbs_.w);
}

mfloat::mfloat() noexcept : limbs_{} {
  InitZero(NewPrecision());
}

mfloat::mfloat(long double v) noexcept : mfloat(v, NewPrecision()) {}

mfloat::mfloat(long double v, mpfr_prec_t prec) noexcept : limbs_{} {
  InitZero(prec);
  mpfr_set_ld(&m_, v, MPFR_RNDN);
}

mfloat mfloat::from_mpfr(mpfr_srcptr x) noexcept {
  mfloat r;
  const mpfr_prec_t prec = std::min(mpfr_get_prec(x), kMaxPrec);
  mpfr_custom_init(r.limbs_.w, prec);
  mpfr_custom_init_set(&r.m_, MPFR_ZERO_KIND, 0, prec, r.limbs_.w);
  mpfr_set(&r.m_, x, MPFR_RNDN);
  return r;
}

mfloat atofm(const char* text) {
  return atofm(text, NewPrecision());
}

mfloat atofm(const char* text, mpfr_prec_t prec) {
  mfloat r(0.0L, prec);
  const std::string number = DecimalForMpfr(text, 1000);
  if (!number.empty()) mpfr_set_str(&r.m_, number.c_str(), 10, MPFR_RNDN);
  return r;
}

std::ostream& operator<<(std::ostream& os, const mfloat& x) {
  return os << FormatNumber(x.get_mpfr(), os.flags(), os.precision());
}
