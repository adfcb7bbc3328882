#include "multiprec/veldrine.h"

#include <mpfr.h>

namespace explorer {

namespace {

// The decimal digits `digits` (no sign) times 10^(exp - digits.size()) as number text: plain
// for moderate exponents, with an exponent otherwise.
std::string decimal_text(std::string digits, long exp) {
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

}  // namespace

std::string shortest_text(const mfloat& x) {
  const mpfr_srcptr m = x.get_mpfr();
  if (mpfr_zero_p(m)) return mpfr_signbit(m) ? "-0" : "0";
  std::string text;
  // MPFR's own count for a value of this precision always reads back exactly.
  const size_t most = mpfr_get_str_ndigits(10, mpfr_get_prec(m));
  for (size_t n = 1; n <= most; ++n) {
    mpfr_exp_t exp;
    char* digits = mpfr_get_str(nullptr, &exp, 10, n, m, MPFR_RNDN);
    const bool negative = digits[0] == '-';
    text = (negative ? "-" : "") + decimal_text(digits + (negative ? 1 : 0), exp);
    mpfr_free_str(digits);
    if (atofm(text.c_str()) == x) break;
  }
  return text;
}

}  // namespace explorer

int veldrine_run(int argc, char** argv) {
  return explorer::Explorer<explorer::VeldrineVariant>::run(argc, argv);
}
