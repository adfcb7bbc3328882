#include "multiprec/decimal.h"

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
    for (; IsDigit(*p) && exponent < exponent_limit; ++p) exponent = exponent * 10 + (*p - '0');
    if (exp_negative) exponent = -exponent;
  }
  // Whatever follows (blanks, tabs or anything else) ends the number.

  // digits × 10^(exponent − after_point), for MPFR to round once.
  std::string number = negative ? "-" : "";
  number += digits;
  number += 'e';
  number += std::to_string(exponent - after_point);
  return number;
}
