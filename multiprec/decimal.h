// Decimal number text as the explorers read it: blanks and tabs, an optional sign, digits with
// at most one point, an optional exponent ("e" or "E", optional sign, digits). Reading stops at
// the first character that does not fit.
#pragma once

#include <string>

// The number as MPFR's mpfr_set_str reads it exactly ("-31415e-4"), or "" when the text holds
// no digit. An exponent digit is taken only while the exponent read so far is below
// `exponent_limit`.
std::string DecimalForMpfr(const char* text, long long exponent_limit);
