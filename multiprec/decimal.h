// Decimal number text as the explorers read it: blanks and tabs, an optional sign, digits with
// at most one point, an optional exponent ("e" or "E", optional sign, digits). Reading stops at
// the first character that does not fit.
#pragma once

#include <mpfr.h>

#include <string>

// The number as MPFR's mpfr_set_str reads it exactly ("-31415e-4"), or "" when the text holds
// no digit. An exponent digit is taken only while the exponent read so far is below
// `exponent_limit`.
std::string DecimalForMpfr(const char* text, long long exponent_limit);

// The decimal digits `digits` (no sign) times 10^(exp − digits.size()) as number text: plain
// for moderate exponents, with an exponent otherwise ("0.0015", "1.25e-30").
std::string DecimalText(std::string digits, long exp);

// x with n significant digits, rounded to nearest, as DecimalText writes it (x regular).
std::string RoundedText(mpfr_srcptr x, size_t n);

// Every digit of x's exact value; "0", "-0", "inf", "-inf", "nan" for the others.
std::string ExactText(mpfr_srcptr x);

// x with `decimals` digits after the point, rounded to nearest ("-0.74353").
std::string FixedText(mpfr_srcptr x, int decimals);

// log10 |x| of a regular x, also far beyond the range of double.
double Log10Abs(mpfr_srcptr x);
