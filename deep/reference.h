// The reference orbit of a view: the orbit of one point C at the view's precision, Z_0 = 0,
// Z_{m+1} = Z_m^2 + C, kept at that precision (for exact differences of two of its points)
// and as hardware numbers (for the pixels' perturbed steps).
#pragma once

#include <mpfr.h>

#include <cstddef>
#include <vector>

#include "deep/floatexp.h"
#include "explorer/renderer.h"

namespace deep {

class ReferenceOrbit {
 public:
  // Z_0 .. Z_n with n < `most`, ending at the first point with |Z|^2 > 4; cut short when
  // `preparation` is stopped, which hears how far it is.
  ReferenceOrbit(mpfr_srcptr CR, mpfr_srcptr CI, mpfr_prec_t prec, size_t most,
                 explorer::Preparation* preparation = nullptr);
  // The orbit of the nucleus C of a component of period `period`: Z_0 .. Z_period, the last
  // back at 0 but for rounding, where the orbit starts again.
  static ReferenceOrbit of_nucleus(mpfr_srcptr CR, mpfr_srcptr CI, mpfr_prec_t prec, long period,
                                   explorer::Preparation* preparation = nullptr);

  // The longest orbit kept at precision `prec` in kMemory bytes. A pixel that outlives a
  // reference cut short while still following it is computed at precision P.
  static size_t most_points(mpfr_prec_t prec);
  static constexpr size_t kMemory = size_t{256} << 20;

  size_t size() const { return re_x_.size(); }
  bool escaped() const { return escaped_; }    // the last point lies beyond |Z| = 2
  bool periodic() const { return periodic_; }  // the orbit of a nucleus, to its return to 0
  // A pixel's orbit may go on from the start at the last point: it escaped, or is back at 0.
  bool restarts_at_end() const { return escaped_ || periodic_; }
  mpfr_prec_t precision() const { return prec_; }

  // Z_m as double (0 below double's range) and with an exponent of its own.
  double re(size_t m) const { return xy_[2 * m]; }
  double im(size_t m) const { return xy_[2 * m + 1]; }
  // Z_0 .. Z_n as doubles, real and imaginary part side by side.
  const double* doubles() const { return xy_.data(); }
  FloatExp re_x(size_t m) const { return re_x_[m]; }
  FloatExp im_x(size_t m) const { return im_x_[m]; }

  // The last step n >= 1 at which the orbit came closer to 0 than at every step before: the
  // period of the smallest component whose atom domain holds C (as `atom_periods` finds it
  // from C, here from the points kept). 0 for an orbit of fewer than two points.
  long atom_period() const;

  // Z_a − Z_b, each part computed at the orbit's precision and then rounded to FloatExp.
  void difference(size_t a, size_t b, FloatExp& re, FloatExp& im) const;

  // Z_m's real (part 0) or imaginary (part 1) value at the orbit's precision, viewed as an MPFR
  // number (read only).
  void view(size_t m, int part, __mpfr_struct& out) const;

 private:
  void keep(mpfr_srcptr x);

  mpfr_prec_t prec_;
  size_t limbs_;            // per value
  std::vector<double> xy_;  // two a point
  std::vector<FloatExp> re_x_, im_x_;
  std::vector<mp_limb_t> significands_;  // two values per point
  std::vector<mpfr_exp_t> exponents_;
  std::vector<int> kinds_;
  bool escaped_ = false;
  bool periodic_ = false;
};

}  // namespace deep
