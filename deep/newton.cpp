/*
 * Refines a guess for c by Newton's method in MPFR arithmetic, and lists the steps at which an
 * orbit sets a new minimum distance from 0. Both searches share one loop: it runs the orbit of 0
 * together with its derivative in c, forms f / f', corrects a working copy of c and repeats until
 * the correction is negligible. The period listing uses the same orbit step but leaves c fixed.
 */
#include "deep/newton.h"

#include <algorithm>

namespace deep {

namespace {

// Complex numbers of MPFR parts, for the few operations Newton's method takes.
struct Complex {
  explicit Complex(mpfr_prec_t prec) {
    mpfr_init2(re, prec);
    mpfr_init2(im, prec);
    mpfr_set_zero(re, 1);
    mpfr_set_zero(im, 1);
  }
  ~Complex() {
    mpfr_clear(re);
    mpfr_clear(im);
  }
  // Each part owns its limbs, so a member-wise copy would clear them twice.
  Complex(const Complex&) = delete;
  Complex& operator=(const Complex&) = delete;
  mpfr_t re, im;
};

// One step of z -> z^2 + c with its derivative in c, dz -> 2·z·dz + 1.
void step(Complex& z, Complex& dz, mpfr_srcptr cR, mpfr_srcptr cI, Complex& t) {
  // dz = 2·(z·dz) + 1
  mpfr_mul(t.re, z.re, dz.re, MPFR_RNDN);
  // The negated real part; the factor -2 below restores its sign. dz comes before z because it
  // needs the old z.
  mpfr_fms(t.re, z.im, dz.im, t.re, MPFR_RNDN);  // z.im·dz.im − z.re·dz.re
  mpfr_mul(t.im, z.re, dz.im, MPFR_RNDN);
  mpfr_fma(t.im, z.im, dz.re, t.im, MPFR_RNDN);
  mpfr_mul_si(dz.re, t.re, -2, MPFR_RNDN);
  mpfr_add_ui(dz.re, dz.re, 1, MPFR_RNDN);
  mpfr_mul_2ui(dz.im, t.im, 1, MPFR_RNDN);
  // z = z^2 + c
  mpfr_mul(t.im, z.re, z.im, MPFR_RNDN);
  mpfr_sqr(t.re, z.re, MPFR_RNDN);
  mpfr_fms(t.re, z.im, z.im, t.re, MPFR_RNDN);  // z.im^2 − z.re^2
  // Subtracting the negated square adds z.re^2 − z.im^2: for z = 1 + 2i, t.re is 3 and z.re
  // becomes cR − 3.
  mpfr_sub(z.re, cR, t.re, MPFR_RNDN);
  mpfr_mul_2ui(z.im, t.im, 1, MPFR_RNDN);
  mpfr_add(z.im, z.im, cI, MPFR_RNDN);
}

// Newton's method on f(c) = z_{k+p}(c) − z_k(c) (z_p(c) for k = 0).
bool newton(mpfr_ptr cR, mpfr_ptr cI, long preperiod, long period, int steps,
            const explorer::Interrupt* stop) {
  const mpfr_prec_t prec = std::max(mpfr_get_prec(cR), mpfr_get_prec(cI));
  Complex c(prec), z(prec), dz(prec), zk(prec), dzk(prec), t(prec), q(prec);
  mpfr_t den, size;
  mpfr_inits2(prec, den, size, static_cast<mpfr_ptr>(nullptr));
  mpfr_set(c.re, cR, MPFR_RNDN);
  mpfr_set(c.im, cI, MPFR_RNDN);
  bool settled = false;
  for (int s = 0; s < steps && !settled; ++s) {
    mpfr_set_zero(z.re, 1);
    mpfr_set_zero(z.im, 1);
    mpfr_set_zero(dz.re, 1);
    mpfr_set_zero(dz.im, 1);
    mpfr_set_zero(zk.re, 1);
    mpfr_set_zero(zk.im, 1);
    mpfr_set_zero(dzk.re, 1);
    mpfr_set_zero(dzk.im, 1);
    for (long n = 0; n < preperiod + period; ++n) {
      if (stop != nullptr && n % 1024 == 0 && stop->stopped()) break;
      // Taken before the step, when z holds z_k: with k = 2 and p = 3 it is saved after two steps,
      // and the loop ends on z_5.
      if (n == preperiod) {
        mpfr_set(zk.re, z.re, MPFR_RNDN);
        mpfr_set(zk.im, z.im, MPFR_RNDN);
        mpfr_set(dzk.re, dz.re, MPFR_RNDN);
        mpfr_set(dzk.im, dz.im, MPFR_RNDN);
      }
      step(z, dz, c.re, c.im, t);
    }
    // Leaves before a correction is made from an orbit cut short.
    if (stop != nullptr && stop->stopped()) break;
    if (preperiod > 0) {
      mpfr_sub(z.re, z.re, zk.re, MPFR_RNDN);
      mpfr_sub(z.im, z.im, zk.im, MPFR_RNDN);
      mpfr_sub(dz.re, dz.re, dzk.re, MPFR_RNDN);
      mpfr_sub(dz.im, dz.im, dzk.im, MPFR_RNDN);
    }
    // q = f / f'
    mpfr_sqr(den, dz.re, MPFR_RNDN);
    mpfr_fma(den, dz.im, dz.im, den, MPFR_RNDN);
    // A zero, infinite or NaN |f'|^2 gives no usable quotient, so the search ends unsettled.
    if (!mpfr_regular_p(den)) break;
    mpfr_mul(q.re, z.re, dz.re, MPFR_RNDN);
    mpfr_fma(q.re, z.im, dz.im, q.re, MPFR_RNDN);
    mpfr_div(q.re, q.re, den, MPFR_RNDN);
    mpfr_mul(q.im, z.im, dz.re, MPFR_RNDN);
    mpfr_fms(q.im, z.re, dz.im, q.im, MPFR_RNDN);  // z.re·dz.im − z.im·dz.re
    // f / f' is f·conj(f') / |f'|^2, whose imaginary part is the opposite of the difference just
    // formed.
    mpfr_neg(q.im, q.im, MPFR_RNDN);
    mpfr_div(q.im, q.im, den, MPFR_RNDN);
    mpfr_sub(c.re, c.re, q.re, MPFR_RNDN);
    mpfr_sub(c.im, c.im, q.im, MPFR_RNDN);
    if (!mpfr_number_p(c.re) || !mpfr_number_p(c.im)) break;
    // Settled once the step is below the last few bits of c.
    mpfr_abs(size, q.re, MPFR_RNDN);
    mpfr_abs(den, q.im, MPFR_RNDN);
    mpfr_max(size, size, den, MPFR_RNDN);
    mpfr_abs(den, c.re, MPFR_RNDN);
    mpfr_abs(t.re, c.im, MPFR_RNDN);
    mpfr_max(den, den, t.re, MPFR_RNDN);
    // At 128 bits the limit is 2^-120 of c's larger part. If c is 0 the limit is 0 too, and only a
    // zero correction settles.
    mpfr_mul_2si(den, den, -(static_cast<long>(prec) - 8), MPFR_RNDN);
    settled = mpfr_zero_p(size) || mpfr_lessequal_p(size, den);
  }
  // The caller's point is written only here, each part rounded to its own precision.
  if (settled) {
    mpfr_set(cR, c.re, MPFR_RNDN);
    mpfr_set(cI, c.im, MPFR_RNDN);
  }
  mpfr_clears(den, size, static_cast<mpfr_ptr>(nullptr));
  return settled;
}

}  // namespace

bool find_nucleus(mpfr_ptr cR, mpfr_ptr cI, long period, int steps,
                  const explorer::Interrupt* stop) {
  return newton(cR, cI, 0, period, steps, stop);
}

bool find_misiurewicz(mpfr_ptr cR, mpfr_ptr cI, long preperiod, long period, int steps) {
  return newton(cR, cI, preperiod, period, steps, nullptr);
}

std::vector<long> atom_periods(mpfr_srcptr cR, mpfr_srcptr cI, long most) {
  const mpfr_prec_t prec = std::max(mpfr_get_prec(cR), mpfr_get_prec(cI));
  Complex z(prec), dz(prec), t(prec);
  mpfr_t r, best;
  mpfr_inits2(prec, r, best, static_cast<mpfr_ptr>(nullptr));
  // Starting from infinity makes n = 1 a record unless c already lies outside radius 2, which
  // gives an empty list.
  mpfr_set_inf(best, 1);
  std::vector<long> periods;
  for (long n = 1; n <= most; ++n) {
    step(z, dz, cR, cI, t);
    mpfr_sqr(r, z.re, MPFR_RNDN);
    mpfr_fma(r, z.im, z.im, r, MPFR_RNDN);
    if (mpfr_cmp_ui(r, 4) > 0) break;
    // Strictly less, so a tie adds nothing: c = -1 gives |z|^2 = 1, 0, 1, 0, … and the list 1, 2.
    if (mpfr_less_p(r, best)) {
      mpfr_set(best, r, MPFR_RNDN);
      periods.push_back(n);
    }
  }
  mpfr_clears(r, best, static_cast<mpfr_ptr>(nullptr));
  return periods;
}

}  // namespace deep
