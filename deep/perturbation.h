// The general path of one pixel c = C + dc as differences from a reference orbit of C: the
// pixel's orbit point is z = Z_m + δ, with Z_m the reference's point at precision P and δ a
// hardware number (double, or FloatExp past double's range). Each step is
// δ ← (2·Z_m + δ)·δ + dc, m ← m + 1; when z comes closer to 0 than δ is large (or the
// reference ends), δ restarts from the reference's start: δ ← z, m ← 0 (rebasing), so that
// δ stays small beside z and no pixel follows the reference where it should not.
//
// The cycle detector is the general path's, on the differences: two orbit points z_a and z_b
// differ by (Z_ma − Z_mb) + (δ_a − δ_b), where Z_ma − Z_mb is exactly 0 for the same
// reference point and is taken at precision P when it is small.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "deep/floatexp.h"
#include "deep/reference.h"
#include "explorer/classify.h"

namespace deep {

template <class T>
struct RefPoint {
  T re, im;
};

inline RefPoint<double> reference_point(const ReferenceOrbit& ref, size_t m, double*) {
  return {ref.re(m), ref.im(m)};
}
inline RefPoint<FloatExp> reference_point(const ReferenceOrbit& ref, size_t m, FloatExp*) {
  return {ref.re_x(m), ref.im_x(m)};
}

inline double to_number(const FloatExp& x, double*) {
  return x.to_double();
}
inline FloatExp to_number(const FloatExp& x, FloatExp*) {
  return x;
}

template <class T>
class Perturbed {
 public:
  // eps1 and eps: the checkpoint's and the identification's tolerances.
  Perturbed(const ReferenceOrbit& ref, const T& eps1, const T& eps, int32_t max_iter)
      : ref_(ref), eps1_(eps1), eps_(eps), max_iter_(max_iter) {}

  explorer::Classification run(const T& dcR, const T& dcI, const std::atomic<bool>* cancel) const {
    using std::fabs;
    const size_t last = ref_.size() - 1;
    const T FOUR = 4.0;
    size_t m = 0;
    T dR = 0.0, dI = 0.0;  // δ
    T zR = 0.0, zI = 0.0;  // z = Z_m + δ
    T absz = 0.0;          // |z|^2 before the latest step
    // The point saved at the last checkpoint, as its reference point and difference.
    size_t saved_m = 0;
    T saved_dR = 0.0, saved_dI = 0.0;
    int32_t compare = 1, next_compare = 1, i = 0, period = 0;

    auto step = [&] {
      absz = zR * zR + zI * zI;
      const RefPoint<T> Z = reference_point(ref_, m, static_cast<T*>(nullptr));
      const T tR = Z.re + Z.re + dR, tI = Z.im + Z.im + dI;
      const T nR = tR * dR - tI * dI + dcR;
      const T nI = tR * dI + tI * dR + dcI;
      ++m;
      const RefPoint<T> next = reference_point(ref_, m, static_cast<T*>(nullptr));
      zR = next.re + nR;
      zI = next.im + nI;
      if (m == last || zR * zR + zI * zI < nR * nR + nI * nI) {
        dR = zR;
        dI = zI;
        m = 0;
      } else {
        dR = nR;
        dI = nI;
      }
    };
    // Is z within `tol` of the saved point in both parts?
    auto back_within = [&](const T& tol) {
      T DR = dR - saved_dR, DI = dI - saved_dI;
      // What the rounding of the differences may hide; a difference below it counts as none.
      T noise = (fabs(dR) + fabs(dI) + fabs(saved_dR) + fabs(saved_dI)) * kNoise;
      if (m != saved_m) {
        const RefPoint<T> a = reference_point(ref_, m, static_cast<T*>(nullptr));
        const RefPoint<T> b = reference_point(ref_, saved_m, static_cast<T*>(nullptr));
        T ZR = a.re - b.re, ZI = a.im - b.im;
        if (fabs(ZR) + fabs(ZI) < (fabs(a.re) + fabs(a.im) + fabs(b.re) + fabs(b.im)) * kNear) {
          FloatExp xR, xI;
          ref_.difference(m, saved_m, xR, xI);
          ZR = to_number(xR, static_cast<T*>(nullptr));
          ZI = to_number(xI, static_cast<T*>(nullptr));
        }
        DR = DR + ZR;
        DI = DI + ZI;
        noise = noise + (fabs(ZR) + fabs(ZI)) * kExactNoise;
      }
      const T bound = tol < noise ? noise : tol;
      return fabs(DR) < bound && fabs(DI) < bound;
    };

    while (i < max_iter_ && absz < FOUR && period == 0) {
      step();
      if (--next_compare == 0) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) break;
        if (back_within(eps1_)) {
          for (int32_t j = 0; j < compare && absz < FOUR && period == 0;) {
            step();
            ++j;
            if (back_within(eps_)) period = j;
          }
        }
        ++compare;
        next_compare = compare;
        saved_m = m;
        saved_dR = dR;
        saved_dI = dI;
      }
      ++i;
    }
    return {period, i};
  }

 private:
  // The relative rounding a difference of hardware numbers may carry after many steps, and
  // that of one exact difference of reference points.
  static constexpr double kNoise = 0x1p-40;
  static constexpr double kExactNoise = 0x1p-50;
  // Reference points this close (relative to their size) are subtracted at precision P.
  static constexpr double kNear = 0x1p-30;

  const ReferenceOrbit& ref_;
  T eps1_, eps_;
  int32_t max_iter_;
};

}  // namespace deep
