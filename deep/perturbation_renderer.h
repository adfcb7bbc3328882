// FATHOM's renderer: the classification of every pixel at the view's precision P, with the
// general path iterated as differences from one reference orbit (perturbation.h). The
// closed-form tests are decided once for the whole view where it lies clearly inside or
// outside each component, and per pixel at P bits otherwise; a row on the real axis takes the
// real-axis path at P bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "deep/bigfloat.h"
#include "deep/floatexp.h"
#include "deep/perturbation.h"
#include "deep/reference.h"
#include "explorer/classify.h"
#include "explorer/lookahead.h"
#include "explorer/renderer.h"

namespace deep {

// Differences are doubles scaled by 2^S, S chosen to bring the pixel spacing h up to about
// 2^kScaledSpacing; below 2^kDoubleSpacingExponent (where even scaled differences would leave
// double's range) they take an exponent of their own.
constexpr long kScaledSpacing = -960;
constexpr long kDoubleSpacingExponent = -1960;

template <class V, bool kRebase = true>
class PerturbationRenderer {
 public:
  using Real = bigfloat;
  static constexpr bool kSlowToMake = true;  // the reference orbit at P bits

  explicit PerturbationRenderer(const explorer::Frame<Real>& frame) : f_(frame) {
    const mpfr_prec_t P = f_.k.ONE.precision();
    const explorer::View<Real>& v = f_.view;
    for (int ix = 0; ix < f_.maxx; ++ix) cR_.push_back(V::real_of_column(ix, f_.maxx, v));
    for (int iy = 0; iy < f_.maxy; ++iy) cI_.push_back(V::imag_of_row(iy, f_.maxy, v));
    forms_ = view_closed_forms();
    // A view that the closed forms settle needs no reference orbit.
    if (forms_ > 0) return;
    ref_ = std::make_unique<ReferenceOrbit>(
        v.centerR.get_mpfr(), v.centerI.get_mpfr(), P,
        std::min(static_cast<size_t>(f_.max_iter) + 2, ReferenceOrbit::most_points(P)),
        f_.preparation);
    const long spacing = (f_.k.eps1 * 0x1p24).exponent();
    fine_ = spacing < kDoubleSpacingExponent;
    scale_bits_ = fine_ ? 0 : static_cast<int>(std::max(0L, kScaledSpacing - spacing));
    for (const Real& c : cR_) dcR_.push_back(FloatExp::of((c - v.centerR).get_mpfr()));
    for (const Real& c : cI_) dcI_.push_back(FloatExp::of((c - v.centerI).get_mpfr()));
    const FloatExp eps1 = FloatExp::of(f_.k.eps1.get_mpfr()),
                   eps = FloatExp::of(f_.k.eps.get_mpfr());
    coarse_ = std::make_unique<Perturbed<double, kRebase>>(*ref_, eps1.to_double(), eps.to_double(),
                                                           f_.max_iter, scale_bits_);
    deep_ = std::make_unique<Perturbed<FloatExp, kRebase>>(*ref_, eps1, eps, f_.max_iter);
  }

  // A worker's share: pixels first..end-1 of the scan, and the chunks it can have on top.
  void classify(uint64_t first, uint64_t end, const explorer::Interrupt& interrupt,
                explorer::LookAhead& out) const {
    const uint64_t width = static_cast<uint64_t>(f_.maxx);
    for (uint64_t index = first;; ++index) {
      if (index == end && !out.more(index, end)) return;
      const int iy = V::kFirstRow + static_cast<int>(index / width);
      const int ix = static_cast<int>(index % width);
      out.publish(index, pixel(ix, iy, &interrupt), true);
      if (interrupt.stopped()) return;
    }
  }

  // One point on the scan's thread, directly at P bits.
  explorer::Classification classify_point(const Real& cR, const Real& cI) const {
    return explorer::classify<V>(cR, cI, f_.max_iter, f_.k);
  }

  // Pixel (ix, iy) of the scan (row iy from the bottom).
  explorer::Classification pixel(int ix, int iy,
                                 const explorer::Interrupt* cancel = nullptr) const {
    const Real& cR = cR_[static_cast<size_t>(ix)];
    const Real& cI = cI_[static_cast<size_t>(iy)];
    if (cI == f_.k.ZERO) return explorer::classify<V>(cR, cI, f_.max_iter, f_.k, cancel);
    const int32_t period =
        forms_ == kPerPixel ? explorer::closed_forms(cR, cI, f_.k).period(f_.k) : forms_;
    if (period != 0) return {period, 0};
    const FloatExp& dR = dcR_[static_cast<size_t>(ix)];
    const FloatExp& dI = dcI_[static_cast<size_t>(iy)];
    const std::optional<explorer::Classification> c =
        fine_ ? deep_->run(dR, dI, cancel)
              : coarse_->run(ldexp(dR, scale_bits_).to_double(), ldexp(dI, scale_bits_).to_double(),
                             cancel);
    return c ? *c : explorer::classify<V>(cR, cI, f_.max_iter, f_.k, cancel);
  }

 private:
  static constexpr int32_t kPerPixel = -1;

  // The closed forms' period for every pixel of the view, when the view lies clearly on one
  // side of each component's boundary: each quantity at the centre differs from 1 by more than
  // four times its change to four points beyond the corners. kPerPixel otherwise.
  int32_t view_closed_forms() const {
    const explorer::View<Real>& v = f_.view;
    const Real r = (v.deltaR < v.deltaI ? v.deltaI : v.deltaR) * 2;
    const explorer::ClosedForms<Real> centre = explorer::closed_forms(v.centerR, v.centerI, f_.k);
    const Real zero = f_.k.ZERO;
    const explorer::ClosedForms<Real> around[] = {
        explorer::closed_forms(v.centerR + r, v.centerI, f_.k),
        explorer::closed_forms(v.centerR - r, v.centerI, f_.k),
        explorer::closed_forms(v.centerR, v.centerI + r, f_.k),
        explorer::closed_forms(v.centerR, v.centerI - r, f_.k)};
    auto clear = [&](Real explorer::ClosedForms<Real>::*q) {
      const Real off = centre.*q - f_.k.ONE;
      Real change = zero;
      for (const explorer::ClosedForms<Real>& a : around) {
        const Real d = fabs(a.*q - centre.*q);
        if (change < d) change = d;
        if ((a.*q - f_.k.ONE < zero) != (off < zero)) return false;
      }
      return change * 4 < fabs(off);
    };
    using F = explorer::ClosedForms<Real>;
    if (!clear(&F::cardioid) || !clear(&F::disc) || !clear(&F::upper3) || !clear(&F::lower3))
      return kPerPixel;
    return centre.period(f_.k);
  }

  explorer::Frame<Real> f_;
  std::vector<Real> cR_, cI_;        // the pixels' points at P bits, by column and by row
  std::vector<FloatExp> dcR_, dcI_;  // their differences from the reference point
  std::unique_ptr<ReferenceOrbit> ref_;
  bool fine_ = false;   // differences beyond double's range
  int scale_bits_ = 0;  // S of the double differences
  int32_t forms_ = kPerPixel;
  std::unique_ptr<Perturbed<double, kRebase>> coarse_;
  std::unique_ptr<Perturbed<FloatExp, kRebase>> deep_;
};

}  // namespace deep
