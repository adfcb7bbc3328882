/*
 * Converts decimal text to a form MPFR can parse, and MPFR numbers back to text. On output,
 * ExactText chooses a sufficient digit count, RoundedText obtains the digits from MPFR, and
 * DecimalText places the point or exponent. FixedText leaves the layout to MPFR's own formatter.
 */
#include "multiprec/decimal.h"

#include <cmath>

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string DecimalForMpfr(const char* text, long long exponent_limit) {
  if (text == nullptr) return "";
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';

  std::string digits;
  long long after_point = 0;
  bool seen_point = false;
  for (;; ++p) {
    if (IsDigit(*p)) {
      digits += *p;
      if (seen_point) ++after_point;
    } else if (*p == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return "";

  long long exponent = 0;
  if (*p == 'e' || *p == 'E') {
    ++p;
    bool exp_negative = false;
    if (*p == '+' || *p == '-') exp_negative = *p++ == '-';
    // The limit is tested before each digit, so the result can pass it by one digit: with limit
    // 1000, "99999" stops at 9999.
    for (; IsDigit(*p) && exponent < exponent_limit; ++p) exponent = exponent * 10 + (*p - '0');
    if (exp_negative) exponent = -exponent;
  }
  // Whatever follows (blanks, tabs or anything else) ends the number.

  // digits × 10^(exponent − after_point), for MPFR to round once.
  std::string number = negative ? "-" : "";
  number += digits;
  number += 'e';
  // Dropping the point is paid back in the exponent: "2.50e3" gives digits 250, two after the
  // point, hence "250e1".
  number += std::to_string(exponent - after_point);
  return number;
}

// The value is 0.digits × 10^exp, so trimming trailing zeros leaves exp valid: "125" with exp 2
// gives "12.5", with exp 5 "12500".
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

std::string RoundedText(mpfr_srcptr x, size_t n) {
  mpfr_exp_t exp;
  // MPFR allocates this buffer and puts any minus sign first; DecimalText must get the digits
  // without it.
  char* digits = mpfr_get_str(nullptr, &exp, 10, n, x, MPFR_RNDN);
  const bool negative = digits[0] == '-';
  std::string text = (negative ? "-" : "") + DecimalText(digits + (negative ? 1 : 0), exp);
  mpfr_free_str(digits);
  return text;
}

std::string ExactText(mpfr_srcptr x) {
  // Zero is handled first because mpfr_number_p accepts it, yet it has no exponent for the digit
  // count below.
  if (mpfr_zero_p(x)) return mpfr_signbit(x) ? "-0" : "0";
  if (!mpfr_number_p(x)) return mpfr_nan_p(x) ? "nan" : (mpfr_signbit(x) ? "-inf" : "inf");
  // x = M·2^(e−p) with an integer M of p bits: below the point it has at most p − e binary
  // digits, hence as many decimal ones, and above it about 0.302·e decimal digits.
  const long p = static_cast<long>(mpfr_get_prec(x)), e = static_cast<long>(mpfr_get_exp(x));
  // Overestimating is harmless, since DecimalText trims the surplus zeros: p = 240 and e = 1
  // request 2 + 239 + 1 = 242 digits.
  const long above = e > 0 ? e * 302 / 1000 + 2 : 1;
  const long below = p > e ? p - e : 0;
  return RoundedText(x, static_cast<size_t>(above + below + 1));
}

std::string FixedText(mpfr_srcptr x, int decimals) {
  char* text = nullptr;
  if (mpfr_asprintf(&text, "%.*Rf", decimals, x) < 0) return "?";
  std::string out = text;
  mpfr_free_str(text);
  return out;
}

double Log10Abs(mpfr_srcptr x) {
  // Splitting off the binary exponent avoids overflow: 2^4000 becomes 0.5 and 4001, giving about
  // 1204.12.
  long exponent = 0;
  const double mantissa = mpfr_get_d_2exp(&exponent, x, MPFR_RNDN);
  return std::log10(std::fabs(mantissa)) + static_cast<double>(exponent) * std::log10(2.0);
}
