// Closed-form test for the six period-4 components of the Mandelbrot set.
#pragma once

#include "period4/complex.h"

// 0 when c = cR + i*cI has an attracting 4-cycle (lies inside a period-4 component), else 1;
// also 1 at c = -3/4, where the method has no answer.
int out_period_4(long double cR, long double cI);

// The same test, examining all three 4-cycles: stores |lambda/8| of cycle k in absL[k]
// (NaN at c = -3/4) and returns what out_period_4 returns.
int out_period_4_moduli(long double cR, long double cI, long double absL[3]);

// Principal square root; zero for a zero argument.
Complex sqrtc(Complex c);

// Inverse hyperbolic sine: log(s + sqrtc(s*s + 1)).
Complex asinh(Complex s);
