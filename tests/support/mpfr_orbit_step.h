// The explorers' orbit step and the reference orbit's step in MPFR's own calls, at the numbers'
// precision, for the tests and fuzz targets that hold a kernel to them.
#pragma once

#include <mpfr.h>

//   tmp = zI·zI;  zI = (2·zR)·zI + cI;  absz = zR·zR + tmp;  zR = (absz − 2·tmp) + cR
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

//   sR = zR·zR;  sI = zI·zI;  (sR + sI > 4: beyond);  zI = 2·(zR·zI) + CI;  zR = (sR − sI) + CR
// with the step not taken when beyond, which it returns. sR, sI and t are scratch numbers.
inline bool MpfrReferenceStep(mpfr_ptr zR, mpfr_ptr zI, mpfr_srcptr CR, mpfr_srcptr CI, mpfr_ptr sR,
                              mpfr_ptr sI, mpfr_ptr t) {
  mpfr_sqr(sR, zR, MPFR_RNDN);
  mpfr_sqr(sI, zI, MPFR_RNDN);
  mpfr_add(t, sR, sI, MPFR_RNDN);
  if (mpfr_cmp_ui(t, 4) > 0) return true;
  mpfr_mul(t, zR, zI, MPFR_RNDN);
  mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
  mpfr_add(zI, t, CI, MPFR_RNDN);
  mpfr_sub(t, sR, sI, MPFR_RNDN);
  mpfr_add(zR, t, CR, MPFR_RNDN);
  return false;
}
