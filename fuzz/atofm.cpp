// atofm on any text, and the stream output of the number it gives:
// - the value is the one MPFR reads from the same number text, at 240 bits;
// - the text written at precision 71, in the general, fixed and scientific forms, with and
//   without showpos, uppercase and showpoint, is at most 84 characters of number text;
// - read back (when its exponent is one atofm reads, up to 9999), that text gives the same
//   value whenever its last decimal place can hold the parsed decimal exactly: always so in
//   the general and scientific forms for up to 60 significant digits.
#include <mpfr.h>

#include <sstream>
#include <string>

#include "fuzz/harness.h"
#include "multiprec/mfloat.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The decimal a number text stands for, read by the rule of atofm: its length, significant
// digits and the power of ten of its last non-zero digit.
struct Decimal {
  size_t length = 0;  // characters of the text that make the number; 0 for none
  size_t significant = 0;
  long lowest = 0;
  bool zero = true;
};

Decimal ReadDecimal(const char* text) {
  Decimal d;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '+' || *p == '-') ++p;
  std::string digits;
  long after_point = 0;
  bool point = false;
  for (;; ++p) {
    if (IsDigit(*p)) {
      digits += *p;
      after_point += point;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return d;
  long exponent = 0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (IsDigit(*q)) {  // an exponent without digits is left to the text that follows
      for (; IsDigit(*q) && exponent < 1000; ++q) exponent = exponent * 10 + (*q - '0');
      if (negative) exponent = -exponent;
      p = q;
    }
  }
  d.length = static_cast<size_t>(p - text);
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return d;
  const size_t last = digits.find_last_not_of('0');
  d.zero = false;
  d.significant = last - first + 1;
  d.lowest = exponent - after_point + static_cast<long>(digits.size() - 1 - last);
  return d;
}

// Written number text: a sign, digits with a point, an exponent of any length.
bool IsNumberText(const std::string& t) {
  size_t i = t.find_first_not_of("+- ");
  if (i > 1) return false;
  const size_t digits = t.find_first_not_of("0123456789.", i);
  const std::string body = t.substr(i, digits - i);
  if (body.empty() || body.find('.') != body.rfind('.') || body == ".") return false;
  if (digits == std::string::npos) return true;
  if (t[digits] != 'e' && t[digits] != 'E') return false;
  i = digits + 1;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  return i < t.size() && t.find_first_not_of("0123456789", i) == std::string::npos;
}

// Power of ten of the last decimal place a written number shows (its trailing zeros kept).
long LastPlace(const std::string& text) {
  const size_t point = text.find('.');
  const size_t e = text.find_first_of("eE");
  const long exponent = e == std::string::npos ? 0 : std::stol(text.substr(e + 1));
  if (point == std::string::npos) return exponent;
  const size_t end = e == std::string::npos ? text.size() : e;
  return exponent - static_cast<long>(end - point - 1);
}

std::string Written(const mfloat& x, std::ios_base::fmtflags flags) {
  std::ostringstream os;
  os.flags(flags);
  os.precision(71);
  os << x;
  return os.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // up to the first NUL
  const mfloat x = atofm(text.c_str());
  const Decimal d = ReadDecimal(text.c_str());

  // The same number text read by MPFR.
  mpfr_t expected;
  mpfr_init2(expected, 240);
  if (d.length == 0) {
    mpfr_set_zero(expected, 1);
  } else {
    const std::string number = text.substr(0, d.length);
    char* end = nullptr;
    mpfr_strtofr(expected, number.c_str(), &end, 10, MPFR_RNDN);
    if (end != number.c_str() + number.size()) fuzz::Fail("MPFR reads the number differently");
  }
  const bool same = mpfr_equal_p(expected, x.get_mpfr()) != 0;
  mpfr_clear(expected);
  if (!same) fuzz::Fail("atofm differs from MPFR's reading of the same text");

  using std::ios_base;
  for (const ios_base::fmtflags form :
       {ios_base::fmtflags{}, ios_base::fixed, ios_base::scientific})
    for (const ios_base::fmtflags style :
         {ios_base::fmtflags{}, ios_base::showpos | ios_base::uppercase}) {
      const std::string plain = Written(x, form | style);
      const std::string full = Written(x, form | style | ios_base::showpoint);
      for (const std::string* t : {&plain, &full}) {
        if (t->size() > 84) fuzz::Fail("more than 84 characters");
        if (!IsNumberText(*t)) fuzz::Fail("not number text");
      }
      // atofm reads exponents up to 9999; the text of a larger one is not read back.
      if (ReadDecimal(plain.c_str()).length != plain.size() ||
          ReadDecimal(full.c_str()).length != full.size())
        continue;
      const mfloat back = atofm(plain.c_str());
      if (!(atofm(full.c_str()) == back)) fuzz::Fail("showpoint changes the value");
      if (d.significant <= 60 && form != ios_base::fixed && !(back == x))
        fuzz::Fail("a number of up to 60 digits does not read back");
      if ((d.zero || d.lowest >= LastPlace(full)) && !(back == x))
        fuzz::Fail("the written text does not read back to the same value");
    }
  return 0;
}
