/*
 * Each parser scans a null-terminated string and ignores whatever follows the number. Integers
 * build up in 64 bits, then clamp to 32; reals are cut to a decimal prefix before the C library
 * converts them.
 */
#include "explorer/args.h"

#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>

namespace explorer {

namespace {

// std::isspace is undefined for most negative values, which a plain char can hold.
bool is_space(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

int32_t parse_long(const char* text) {
  const char* p = text;
  while (is_space(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; is_digit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Ten times this cap still fits 64 bits, and either sign of it still clamps below.
    if (value > int64_t{1} << 32) value = int64_t{1} << 32;  // saturated; keeps no growth
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int16_t atoi(const char* text) {
  // Keeps the low 16 bits without clamping: 70000 becomes 4464.
  return static_cast<int16_t>(parse_long(text));
}

std::string_view real_number_prefix(const char* text) {
  const char* p = text;
  while (is_space(*p)) ++p;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (is_digit(*p)) ++p;
  bool any = p != digits;
  if (*p == '.') {
    ++p;
    const char* fraction = p;
    while (is_digit(*p)) ++p;
    any = any || p != fraction;
  }
  if (!any) return {};
  if (*p == 'e' || *p == 'E') {
    // q looks ahead, so an exponent without digits is dropped: "2e+" yields "2".
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (is_digit(*q)) {
      while (is_digit(*q)) ++q;
      p = q;
    }
  }
  return {text, static_cast<size_t>(p - text)};
}

long double parse_long_double(const char* text) {
  // The copy supplies the terminator strtold needs; "0x10" arrives as "0", so hex is not read.
  const std::string number(real_number_prefix(text));
  return number.empty() ? 0.0L : std::strtold(number.c_str(), nullptr);
}

double parse_double(const char* text) {
  const std::string number(real_number_prefix(text));
  return number.empty() ? 0.0 : std::strtod(number.c_str(), nullptr);
}

}  // namespace explorer
