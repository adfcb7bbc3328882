/*
 * Iterates the orbit from zero and stores each point twice: as raw MPFR fields in flat arrays and
 * as rounded FloatExp and double values. The constructor fills the arrays in step, and later
 * methods only read them. Exact work goes through numbers rebuilt over the stored limbs, while the
 * period search uses the rounded copies.
 */
#include "deep/reference.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "deep/bigfloat.h"
#include "deep/whole_limbs.h"

namespace deep {

namespace {

// An MPFR number for the life of the object.
struct Number {
  explicit Number(mpfr_prec_t prec) { mpfr_init2(x, prec); }
  ~Number() { mpfr_clear(x); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  mpfr_t x;
};

}  // namespace

ReferenceOrbit::ReferenceOrbit(mpfr_srcptr CR, mpfr_srcptr CI, mpfr_prec_t prec, size_t most,
                               explorer::Preparation* preparation)
    : prec_(prec), limbs_(mpfr_custom_get_size(prec) / sizeof(mp_limb_t)) {
  Number zR(prec), zI(prec), sR(prec), sI(prec), t(prec);
  mpfr_set_zero(zR.x, 1);
  mpfr_set_zero(zI.x, 1);
  for (size_t m = 0; m < most; ++m) {
    // Real before imaginary: view and difference find a part at index 2·m + part.
    keep(zR.x);
    keep(zI.x);
    re_x_.push_back(FloatExp::of(zR.x));
    im_x_.push_back(FloatExp::of(zI.x));
    xy_.push_back(FloatExp::nearest_double(zR.x, re_x_.back()));
    xy_.push_back(FloatExp::nearest_double(zI.x, im_x_.back()));
    // Z^2 + C: (zR^2 − zI^2 + CR) + i(2·zR·zI + CI), unless |Z|^2 > 4; in the whole-limb
    // kernel where it takes the numbers, else in MPFR's calls: the same numbers.
    bool beyond = false;
    // A declined kernel step leaves zR and zI unchanged, so the MPFR calls start from the same
    // point.
    if (!allow_whole_limbs || prec % 64 != 0 ||
        !whole_limbs::ReferenceStep(zR.x, zI.x, CR, CI, prec / 64, beyond)) {
      mpfr_sqr(sR.x, zR.x, MPFR_RNDN);
      mpfr_sqr(sI.x, zI.x, MPFR_RNDN);
      mpfr_add(t.x, sR.x, sI.x, MPFR_RNDN);
      beyond = mpfr_cmp_ui(t.x, 4) > 0;
      if (!beyond) {
        // The product needs both old parts, so it comes before either is overwritten; zR's update
        // then uses only the saved squares.
        mpfr_mul(t.x, zR.x, zI.x, MPFR_RNDN);
        mpfr_mul_2ui(t.x, t.x, 1, MPFR_RNDN);
        mpfr_add(zI.x, t.x, CI, MPFR_RNDN);
        mpfr_sub(t.x, sR.x, sI.x, MPFR_RNDN);
        mpfr_add(zR.x, t.x, CR, MPFR_RNDN);
      }
    }
    // The point beyond the radius has already been kept, so it is the orbit's last.
    if (beyond) {
      escaped_ = true;
      break;
    }
    if (preparation != nullptr && m % 256 == 0) {
      if (preparation->stop.stopped()) break;
      preparation->permille.store(static_cast<int>(m * 1000 / most), std::memory_order_relaxed);
    }
  }
}

ReferenceOrbit ReferenceOrbit::of_nucleus(mpfr_srcptr CR, mpfr_srcptr CI, mpfr_prec_t prec,
                                          long period, explorer::Preparation* preparation) {
  ReferenceOrbit orbit(CR, CI, prec, static_cast<size_t>(period) + 1, preparation);
  // Both tests are needed: a stopped orbit may be short, and one that escapes at its very last
  // point still has full size. Period 3 asks for four points, Z_0 to Z_3.
  orbit.periodic_ = orbit.size() == static_cast<size_t>(period) + 1 && !orbit.escaped_;
  return orbit;
}

size_t ReferenceOrbit::most_points(mpfr_prec_t prec) {
  // Two values a point, each its limbs, exponent and kind, as double and as FloatExp.
  const size_t bytes = 2 * (mpfr_custom_get_size(prec) + sizeof(mpfr_exp_t) + sizeof(int) +
                            sizeof(double) + sizeof(FloatExp));
  return std::max<size_t>(2, kMemory / bytes);
}

void ReferenceOrbit::keep(mpfr_srcptr x) {
  kinds_.push_back(mpfr_custom_get_kind(x));
  exponents_.push_back(mpfr_regular_p(x) ? mpfr_custom_get_exp(x) : 0);
  if (mpfr_regular_p(x)) {
    const auto* d = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(x));
    significands_.insert(significands_.end(), d, d + limbs_);
  } else {
    // Zero limbs fill the slot, so that value n still begins at n · limbs_.
    significands_.resize(significands_.size() + limbs_);
  }
}

void ReferenceOrbit::view(size_t m, int part, __mpfr_struct& out) const {
  const size_t n = 2 * m + static_cast<size_t>(part);
  // The result borrows the orbit's limbs: it must not be written, cleared or used after the orbit
  // is gone.
  mpfr_custom_init_set(&out, kinds_[n], exponents_[n], prec_,
                       const_cast<mp_limb_t*>(&significands_[n * limbs_]));
}

long ReferenceOrbit::atom_period() const {
  long period = 0;
  FloatExp closest = 0.0;
  for (size_t n = 1; n < size(); ++n) {
    const FloatExp r = re_x_[n] * re_x_[n] + im_x_[n] * im_x_[n];
    // The strict comparison keeps the earliest of equal minima. For C = −1 the squared sizes run
    // 1, 0, 1, 0, giving 2.
    if (n == 1 || r < closest) closest = r, period = static_cast<long>(n);
  }
  return period;
}

void ReferenceOrbit::difference(size_t a, size_t b, FloatExp& re, FloatExp& im) const {
  thread_local std::unique_ptr<Number> d;
  // Each thread reuses its own scratch number, remade only when the precision changes.
  if (d == nullptr || mpfr_get_prec(d->x) != prec_) d = std::make_unique<Number>(prec_);
  __mpfr_struct x, y;
  for (int part = 0; part < 2; ++part) {
    // The same number twice (as on the cycle of a Misiurewicz point): 0 without MPFR.
    const size_t na = 2 * a + static_cast<size_t>(part), nb = 2 * b + static_cast<size_t>(part);
    if (kinds_[na] == kinds_[nb] && exponents_[na] == exponents_[nb] &&
        std::memcmp(&significands_[na * limbs_], &significands_[nb * limbs_],
                    limbs_ * sizeof(mp_limb_t)) == 0) {
      (part == 0 ? re : im) = FloatExp();
      continue;
    }
    view(a, part, x);
    view(b, part, y);
    mpfr_sub(d->x, &x, &y, MPFR_RNDN);
    (part == 0 ? re : im) = FloatExp::of(d->x);
  }
}

}  // namespace deep
