// Command-line text to numbers, as the explorers read their arguments.
#pragma once

#include <cstdint>
#include <string_view>

namespace explorer {

// Integer text: optional white space, an optional sign, decimal digits; stops at the first
// other character. A value outside 32 bits saturates; text without digits gives 0.
int32_t parse_long(const char* text);

// The integer parser for picture sizes: parse_long narrowed to 16 bits.
int16_t atoi(const char* text);

// The longest prefix of `text` that is real-number text: white space, a sign, digits with an
// optional point and fraction, an optional exponent. Empty when the text has no number.
std::string_view real_number_prefix(const char* text);

long double parse_long_double(const char* text);  // 0 for text without a number
double parse_double(const char* text);

}  // namespace explorer
