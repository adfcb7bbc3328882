// FATHOM's renderer: the classification of every pixel at the view's precision P, with the
// general path iterated as differences from one reference orbit (perturbation.h). The
// closed-form tests are decided once for the whole view where it lies clearly inside or
// outside each component, and per pixel at P bits otherwise; a row on the real axis takes the
// real-axis path at P bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "deep/bigfloat.h"
#include "deep/floatexp.h"
#include "deep/newton.h"
#include "deep/perturbation.h"
#include "deep/precision_lanes.h"
#include "deep/reference.h"
#include "deep/skips.h"
#include "explorer/classify.h"
#include "explorer/lookahead.h"
#include "explorer/renderer.h"

namespace deep {

// Differences are doubles scaled by 2^S, S chosen to bring the pixel spacing h up to about
// 2^kScaledSpacing; below 2^kDoubleSpacingExponent (where even scaled differences would leave
// double's range) they take an exponent of their own.
constexpr long kScaledSpacing = -960;
constexpr long kDoubleSpacingExponent = -1960;

// kRebase and kSkip false (tests and benchmarks only) turn rebasing and the skipped steps off.
template <class V, bool kRebase = true, bool kSkip = true>
class PerturbationRenderer {
 public:
  using Real = bigfloat;
  static constexpr bool kSlowToMake = true;  // the reference orbit at P bits

  explicit PerturbationRenderer(const explorer::Frame<Real>& frame) : f_(frame) {
    // The preparation lasts only as long as the making.
    explorer::Preparation* const preparation = std::exchange(f_.preparation, nullptr);
    const mpfr_prec_t P = f_.k.ONE.precision();
    const explorer::View<Real>& v = f_.view;
    for (int ix = 0; ix < f_.maxx; ++ix) cR_.push_back(V::real_of_column(ix, f_.maxx, v));
    for (int iy = 0; iy < f_.maxy; ++iy) cI_.push_back(V::imag_of_row(iy, f_.maxy, v));
    forms_ = view_closed_forms();
    // A view that the closed forms settle needs no reference orbit.
    if (forms_ > 0) return;
    refR_ = v.centerR;
    refI_ = v.centerI;
    ref_ = std::make_unique<ReferenceOrbit>(
        v.centerR.get_mpfr(), v.centerI.get_mpfr(), P,
        std::min(static_cast<size_t>(f_.max_iter) + 2, ReferenceOrbit::most_points(P)),
        preparation);
    if constexpr (kRebase) use_nucleus_in_view(preparation);
    const long spacing = (f_.k.eps1 * 0x1p24).exponent();
    fine_ = spacing < kDoubleSpacingExponent;
    scale_bits_ = fine_ ? 0 : static_cast<int>(std::max(0L, kScaledSpacing - spacing));
    for (const Real& c : cR_) dcR_.push_back(FloatExp::of((c - refR_).get_mpfr()));
    for (const Real& c : cI_) dcI_.push_back(FloatExp::of((c - refI_).get_mpfr()));
    const FloatExp eps1 = FloatExp::of(f_.k.eps1.get_mpfr()),
                   eps = FloatExp::of(f_.k.eps.get_mpfr());
    if constexpr (kSkip) {
      FloatExp dcR_max = 0.0, dcI_max = 0.0;
      for (const FloatExp& d : dcR_) dcR_max = std::max(dcR_max, fabs(d));
      for (const FloatExp& d : dcI_) dcI_max = std::max(dcI_max, fabs(d));
      skips_ = make_skips(*ref_, dcR_max + dcI_max,
                          preparation != nullptr ? &preparation->stop : nullptr);
      if (!fine_) {
        scaled_skips_ = scaled_skips(skips_, scale_bits_);
        skips_ = {};
      }
    }
    // Only the kind of differences the view needs.
    if (fine_)
      deep_ = std::make_unique<Perturbed<FloatExp, kRebase>>(*ref_, eps1, eps, f_.max_iter, 0,
                                                             kSkip ? &skips_ : nullptr);
    else
      coarse_ = std::make_unique<Perturbed<double, kRebase>>(
          *ref_, eps1.to_double(), eps.to_double(), f_.max_iter, scale_bits_,
          kSkip ? &scaled_skips_ : nullptr);
  }

  // A worker's share: pixels first..end-1 of the scan, and the chunks it can have on top.
  // Perturbed pixels go four side by side (two without AVX2), a lane refilled as soon as its
  // pixel ends.
  void classify(uint64_t first, uint64_t end, const explorer::Interrupt& interrupt,
                explorer::LookAhead& out) const {
    if (fine_)
      classify_in_lanes(*deep_, first, end, interrupt, out);
    else
      classify_in_lanes(*coarse_, first, end, interrupt, out);
  }

  // The reference orbit; none when the closed forms settle the whole view.
  const ReferenceOrbit* reference() const { return ref_.get(); }

  // One point on the scan's thread, directly at P bits.
  explorer::Classification classify_point(const Real& cR, const Real& cI) const {
    return explorer::classify<V>(cR, cI, f_.max_iter, f_.k);
  }

  // Pixel (ix, iy) of the scan (row iy from the bottom), on its own.
  explorer::Classification pixel(int ix, int iy,
                                 const explorer::Interrupt* cancel = nullptr) const {
    if (const std::optional<explorer::Classification> c = settled(ix, iy, cancel)) return *c;
    return fine_ ? perturbed(*deep_, ix, iy, cancel) : perturbed(*coarse_, ix, iy, cancel);
  }

 private:
  // What a pixel is without perturbation: the real axis at P bits, or the closed forms.
  std::optional<explorer::Classification> settled(int ix, int iy,
                                                  const explorer::Interrupt* cancel) const {
    const Real& cR = cR_[static_cast<size_t>(ix)];
    const Real& cI = cI_[static_cast<size_t>(iy)];
    if (cI == f_.k.ZERO) return explorer::classify<V>(cR, cI, f_.max_iter, f_.k, cancel);
    const int32_t period =
        forms_ == kPerPixel ? explorer::closed_forms(cR, cI, f_.k).period(f_.k) : forms_;
    if (period != 0) return explorer::Classification{period, 0};
    return std::nullopt;
  }

  explorer::Classification at_precision(int ix, int iy, const explorer::Interrupt* cancel) const {
    return explorer::classify<V>(cR_[static_cast<size_t>(ix)], cI_[static_cast<size_t>(iy)],
                                 f_.max_iter, f_.k, cancel);
  }

  // The pixel's dc as the perturbed iteration of type T takes it (doubles scaled by 2^S).
  std::pair<double, double> dc(int ix, int iy, const Perturbed<double, kRebase>*) const {
    return {ldexp(dcR_[static_cast<size_t>(ix)], scale_bits_).to_double(),
            ldexp(dcI_[static_cast<size_t>(iy)], scale_bits_).to_double()};
  }
  std::pair<FloatExp, FloatExp> dc(int ix, int iy, const Perturbed<FloatExp, kRebase>*) const {
    return {dcR_[static_cast<size_t>(ix)], dcI_[static_cast<size_t>(iy)]};
  }

  template <class P>
  explorer::Classification perturbed(const P& p, int ix, int iy,
                                     const explorer::Interrupt* cancel) const {
    const auto [dR, dI] = dc(ix, iy, &p);
    if (const std::optional<explorer::Classification> c =
            resolved(p, p.ended(dR, dI, cancel), cancel))
      return *c;
    return at_precision(ix, iy, cancel);
  }

  // The classification of pixel (ix, iy) from its lane that has ended. Where hardware numbers
  // could not resolve a comparison, the pixel runs again carrying the differences of that lag
  // (and again with the lag common to it and the next one that fails, while that is shorter);
  // none where that does not resolve it either, and only precision P tells.
  template <class P>
  std::optional<explorer::Classification> resolved(const P& p, const typename P::Lane& ended,
                                                   const explorer::Interrupt* cancel) const {
    if (const std::optional<explorer::Classification> c = P::result(ended)) return c;
    for (int32_t lag = ended.unresolved_lag; lag > 0;) {
      typename P::Lane l = P::lane(ended.dcR, ended.dcI);
      p.run_with_lag(l, lag, cancel);
      if (const std::optional<explorer::Classification> c = P::result(l)) return c;
      const int32_t common = std::gcd(lag, l.unresolved_lag);
      if (common == lag) break;
      lag = common;
    }
    return std::nullopt;
  }

  // The period of the reference's nucleus, which the orbits at precision P near it settle on
  // (or a multiple of it); 0 for a reference that is not a nucleus.
  int32_t cycle() const {
    return allow_cycle_finish && ref_ != nullptr && ref_->periodic()
               ? static_cast<int32_t>(ref_->size() - 1)
               : 0;
  }

  // Pixels that only precision P tells, kPrecisionLanes of them side by side, a lane refilled as
  // soon as its pixel ends; one that settles on a cycle of the nucleus's period at P bits is
  // finished from it.
  class AtPrecision {
   public:
    AtPrecision(const PerturbationRenderer& r, const explorer::Interrupt& interrupt,
                explorer::LookAhead& out)
        : r_(r), interrupt_(interrupt), out_(out) {
      for (int n = 0; n < kPrecisionLanes; ++n) orbits_[n] = &lanes_[n].orbit;
    }

    // Pixel `index` of the scan, (ix, iy), on the general path (settled() has found it off the
    // real axis and outside the closed forms); the lanes run once they are all in use.
    void add(uint64_t index, int ix, int iy) {
      Lane& lane = lanes_[busy_];
      explorer::start_general_path(r_.cR_[static_cast<size_t>(ix)], r_.cI_[static_cast<size_t>(iy)],
                                   r_.f_.k, lane.orbit);
      lane.index = index;
      if (++busy_ == kPrecisionLanes) run();
    }

    // Runs the pixels to their ends (a stop leaves them).
    void finish() {
      while (busy_ > 0 && !interrupt_.stopped()) run();
    }

   private:
    struct Lane {
      explorer::Orbit<bigfloat> orbit;
      uint64_t index;
    };

    // Until at least one pixel ends.
    void run() {
      const unsigned ended =
          run_orbits_at_precision(busy_, orbits_, r_.f_.max_iter, r_.f_.k, &interrupt_, r_.cycle());
      int kept = 0;
      for (int n = 0; n < busy_; ++n) {
        if (ended & (1u << n)) {
          out_.publish(lanes_[n].index, {lanes_[n].orbit.period, lanes_[n].orbit.i}, true);
        } else {
          if (kept != n) std::swap(lanes_[kept], lanes_[n]);
          ++kept;
        }
      }
      busy_ = kept;
    }

    const PerturbationRenderer& r_;
    const explorer::Interrupt& interrupt_;
    explorer::LookAhead& out_;
    Lane lanes_[kPrecisionLanes];
    explorer::Orbit<bigfloat>* orbits_[kPrecisionLanes];
    int busy_ = 0;  // lanes_[0..busy_-1] are in use
  };

  template <class P>
  void classify_in_lanes(const P& perturbed, uint64_t first, uint64_t end,
                         const explorer::Interrupt& interrupt, explorer::LookAhead& out) const {
    struct InFlight {
      typename P::Lane lane;
      uint64_t index;
      int ix, iy;
    };
    constexpr int kMost = 4;
    const int group = std::min(kMost, P::group_size());
    InFlight lanes[kMost];
    int busy = 0;  // lanes[0..busy-1] are in use
    AtPrecision precise(*this, interrupt, out);
    const uint64_t width = static_cast<uint64_t>(f_.maxx);
    uint64_t index = first;
    for (;;) {
      while (busy < group && (index < end || out.more(index, end))) {
        const int iy = V::kFirstRow + static_cast<int>(index / width);
        const int ix = static_cast<int>(index % width);
        if (const std::optional<explorer::Classification> c = settled(ix, iy, &interrupt)) {
          out.publish(index, *c, true);
        } else {
          const auto [dR, dI] = dc(ix, iy, &perturbed);
          lanes[busy++] = {P::lane(dR, dI), index, ix, iy};
        }
        ++index;
      }
      if (busy == 0) {
        precise.finish();
        return;
      }
      typename P::Lane* running[kMost];
      for (int n = 0; n < busy; ++n) running[n] = &lanes[n].lane;
      const unsigned ended = perturbed.run_group(running, busy, &interrupt);
      int kept = 0;
      for (int n = 0; n < busy; ++n) {
        const InFlight& l = lanes[n];
        if (ended & (1u << n)) {
          if (const std::optional<explorer::Classification> c =
                  resolved(perturbed, l.lane, &interrupt))
            out.publish(l.index, *c, true);
          else
            precise.add(l.index, l.ix, l.iy);
        } else {
          if (kept != n) lanes[kept] = l;
          ++kept;
        }
      }
      busy = kept;
      if (interrupt.stopped()) return;
    }
  }

  // The reference becomes the nucleus of the smallest component whose atom domain holds the
  // centre (the period its orbit gives, `atom_period`), found by
  // Newton's method at P bits, when it lies in the view: its orbit returns to 0, so the pixels
  // near it go on from its start every period and never outlive it, and it is short.
  void use_nucleus_in_view(explorer::Preparation* preparation) {
    const long period = ref_->atom_period();
    constexpr long kNewtonBudget = long{1} << 24;  // derivative steps, a few seconds at most
    const int steps = static_cast<int>(std::min<long>(64, kNewtonBudget / std::max(period, 1L)));
    if (period < 2 || steps < 8) return;
    const explorer::View<Real>& v = f_.view;
    Real nR = v.centerR, nI = v.centerI;
    explorer::StopFlag* stop = preparation != nullptr ? &preparation->stop : nullptr;
    if (!find_nucleus(nR.raw(), nI.raw(), period, steps, stop)) return;
    if (v.deltaR < fabs(nR - v.centerR) || v.deltaI < fabs(nI - v.centerI)) return;
    auto nucleus = std::make_unique<ReferenceOrbit>(ReferenceOrbit::of_nucleus(
        nR.get_mpfr(), nI.get_mpfr(), v.centerR.precision(), period, preparation));
    if (!nucleus->periodic()) return;
    ref_ = std::move(nucleus);
    refR_ = nR;
    refI_ = nI;
  }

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
  Real refR_, refI_;                 // the reference point
  std::unique_ptr<ReferenceOrbit> ref_;
  bool fine_ = false;   // differences beyond double's range
  int scale_bits_ = 0;  // S of the double differences
  int32_t forms_ = kPerPixel;
  Skips<FloatExp> skips_;       // blocks of steps the pixels may skip
  Skips<double> scaled_skips_;  // the same for the double differences
  std::unique_ptr<Perturbed<double, kRebase>> coarse_;
  std::unique_ptr<Perturbed<FloatExp, kRebase>> deep_;
};

}  // namespace deep
