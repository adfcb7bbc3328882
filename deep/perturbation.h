// The general path of one pixel c = C + dc as differences from a reference orbit of C: the
// pixel's orbit point is z = Z_m + δ, with Z_m the reference's point at precision P and δ a
// hardware number (double, or FloatExp past double's range). Each step is
// δ ← (2·Z_m + δ)·δ + dc, m ← m + 1; when z comes closer to 0 than δ is large (or reaches the
// end of a reference that escaped), δ restarts from the reference's start: δ ← z, m ← 0
// (rebasing), so that δ stays small beside z and no pixel follows the reference where it
// should not.
//
// The cycle detector is the general path's, on the differences: two orbit points z_a and z_b
// differ by (Z_ma − Z_mb) + (δ_a − δ_b), where Z_ma − Z_mb is exactly 0 for the same
// reference point and is taken at precision P when it is small.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "deep/floatexp.h"
#include "deep/reference.h"
#include "explorer/classify.h"
#include "explorer/interrupt.h"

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

// Where the orbit settles on a cycle more closely than hardware numbers tell apart while the
// checkpoint's tolerance eps1 lies below that resolution, what the checkpoint finds depends
// on the last bits of the orbit at precision P (whether its rounding has closed the cycle
// exactly by then); no difference of hardware numbers can know it. run() then gives no result,
// and the pixel is classified at precision P; so too when the orbit outlives a reference cut
// short (by its memory) while still following it.
//
// The differences are kept scaled by 2^S (S = `scale_bits`), so that those of a view finer than
// double's range still fit a double: δ up to the size of z times 2^S, dc and eps1 far above
// double's smallest numbers. With kRebase false there is no rebasing, for the tests to show
// the glitches it avoids.
template <class T, bool kRebase = true>
class Perturbed {
 public:
  // eps1 and eps: the checkpoint's and the identification's tolerances, unscaled.
  Perturbed(const ReferenceOrbit& ref, const T& eps1, const T& eps, int32_t max_iter,
            int scale_bits = 0)
      : ref_(ref),
        scale_bits_(scale_bits),
        scale_(std::ldexp(1.0, scale_bits)),
        unscale_(std::ldexp(1.0, -scale_bits)),
        eps1_(eps1 * scale_),
        eps_(eps * scale_),
        max_iter_(max_iter) {}

  // The classification of c = C + dc (dc scaled by 2^S); nothing when it needs precision P.
  std::optional<explorer::Classification> run(const T& dcR, const T& dcI,
                                              const explorer::Interrupt* cancel) const {
    return scale_bits_ == 0 ? pass<false>(dcR, dcI, cancel) : pass<true>(dcR, dcI, cancel);
  }

 private:
  template <bool kScaled>
  std::optional<explorer::Classification> pass(const T& dcR, const T& dcI,
                                               const explorer::Interrupt* cancel) const {
    const T FOUR = 4.0;
    State s, saved;
    T absz = 0.0;
    int32_t compare = 1, next_compare = 1, i = 0, period = 0;
    while (i < max_iter_ && absz < FOUR && period == 0) {
      if (!step<kScaled>(s, absz, dcR, dcI)) return {};
      if (--next_compare == 0) {
        if (cancel != nullptr && cancel->stopped()) break;
        T DR, DI, noise;
        difference(s, saved, DR, DI, noise);
        if (within(DR, DI, noise * kUnresolved) && !(noise * kUnresolved < eps1_)) return {};
        if (within(DR, DI, eps1_)) {
          for (int32_t j = 0; j < compare && absz < FOUR && period == 0;) {
            if (!step<kScaled>(s, absz, dcR, dcI)) return {};
            ++j;
            difference(s, saved, DR, DI, noise);
            if (within(DR, DI, eps_)) period = j;
          }
        }
        ++compare;
        next_compare = compare;
        saved = s;
      }
      ++i;
    }
    return explorer::Classification{period, i};
  }

  // An orbit point: z = Z_m + δ, with δ and z scaled by 2^S.
  struct State {
    size_t m = 0;
    T dR = 0.0, dI = 0.0;
    T zR = 0.0, zI = 0.0;
  };

  static T magnitude(const T& re, const T& im) {
    using std::fabs;
    return fabs(re) + fabs(im);
  }

  // x unscaled, x itself without a scale.
  template <bool kScaled>
  T unscaled(const T& x) const {
    if constexpr (kScaled)
      return x * unscale_;
    else
      return x;
  }

  // One orbit step from s; absz: |z|^2 before it. False when the orbit reaches the end of a
  // reference that was cut short (not escaped) while still following it: the reference's start
  // cannot carry it on, and the pixel needs precision P.
  template <bool kScaled>
  bool step(State& s, T& absz, const T& dcR, const T& dcI) const {
    const T uR = unscaled<kScaled>(s.zR), uI = unscaled<kScaled>(s.zI);
    absz = uR * uR + uI * uI;
    const RefPoint<T> Z = reference_point(ref_, s.m, static_cast<T*>(nullptr));
    // δ' = (2·Z + δ)·δ + dc, the factor unscaled.
    const T tR = Z.re + Z.re + unscaled<kScaled>(s.dR), tI = Z.im + Z.im + unscaled<kScaled>(s.dI);
    const T nR = tR * s.dR - tI * s.dI + dcR;
    const T nI = tR * s.dI + tI * s.dR + dcI;
    ++s.m;
    const RefPoint<T> next = reference_point(ref_, s.m, static_cast<T*>(nullptr));
    if constexpr (kScaled) {
      s.zR = next.re * scale_ + nR;
      s.zI = next.im * scale_ + nI;
    } else {
      s.zR = next.re + nR;
      s.zI = next.im + nI;
    }
    const bool closer = kRebase && magnitude(s.zR, s.zI) < magnitude(nR, nI);
    if (s.m == ref_.size() - 1 && !closer && !ref_.escaped()) return false;
    if (closer || s.m == ref_.size() - 1) {
      s.dR = s.zR, s.dI = s.zI, s.m = 0;
    } else {
      s.dR = nR, s.dI = nI;
    }
    return true;
  }

  // a − b, and what hardware rounding may hide of it.
  void difference(const State& a, const State& b, T& DR, T& DI, T& noise) const {
    DR = a.dR - b.dR;
    DI = a.dI - b.dI;
    noise = (magnitude(a.dR, a.dI) + magnitude(b.dR, b.dI)) * kResolution;
    if (a.m == b.m) return;
    const RefPoint<T> za = reference_point(ref_, a.m, static_cast<T*>(nullptr));
    const RefPoint<T> zb = reference_point(ref_, b.m, static_cast<T*>(nullptr));
    T ZR = (za.re - zb.re) * scale_, ZI = (za.im - zb.im) * scale_;
    if (magnitude(ZR, ZI) < (magnitude(za.re, za.im) + magnitude(zb.re, zb.im)) * scale_ * kNear) {
      FloatExp xR, xI;
      ref_.difference(a.m, b.m, xR, xI);
      ZR = to_number(ldexp(xR, scale_bits_), static_cast<T*>(nullptr));
      ZI = to_number(ldexp(xI, scale_bits_), static_cast<T*>(nullptr));
    }
    DR = DR + ZR;
    DI = DI + ZI;
    noise = noise + magnitude(ZR, ZI) * kResolution;
  }

  static bool within(const T& DR, const T& DI, const T& tol) {
    using std::fabs;
    return fabs(DR) < tol && fabs(DI) < tol;
  }

  // The relative rounding a difference of hardware numbers may carry after many steps.
  static constexpr double kResolution = 0x1p-40;
  // A difference below this many resolutions is not told from none.
  static constexpr double kUnresolved = 16;
  // Reference points this close (relative to their size) are subtracted at precision P.
  static constexpr double kNear = 0x1p-30;

  const ReferenceOrbit& ref_;
  int scale_bits_;
  double scale_, unscale_;  // 2^S and 2^-S
  T eps1_, eps_;
  int32_t max_iter_;
};

}  // namespace deep
