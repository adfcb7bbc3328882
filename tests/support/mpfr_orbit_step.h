// The explorers' orbit step in MPFR's own calls, at the numbers' precision, for the tests and
// fuzz targets that hold a kernel to it:
//   tmp = zI·zI;  zI = (2·zR)·zI + cI;  absz = zR·zR + tmp;  zR = (absz − 2·tmp) + cR
#pragma once

#include <mpfr.h>

// tmp and t are scratch numbers of the same precision.
inline void MpfrOrbitStep(mpfr_ptr zR, mpfr_ptr zI, mpfr_ptr absz, mpfr_srcptr cR, mpfr_srcptr cI,
                          mpfr_ptr tmp, mpfr_ptr t) {
  mpfr_sqr(tmp, zI, MPFR_RNDN);
  mpfr_mul(t, zR, zI, MPFR_RNDN);
  mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
  mpfr_add(zI, t, cI, MPFR_RNDN);
  mpfr_sqr(t, zR, MPFR_RNDN);
  mpfr_add(absz, t, tmp, MPFR_RNDN);
  mpfr_mul_2ui(t, tmp, 1, MPFR_RNDN);
  mpfr_sub(t, absz, t, MPFR_RNDN);
  mpfr_add(zR, t, cR, MPFR_RNDN);
}
