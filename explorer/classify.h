// Classification of one point c = cR + i*cI: the closed-form interior tests, then the escape
// iteration with cycle detection (or the real-axis path). A pure function of the point and
// the iteration limit, written once for every number type the explorers use.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

namespace explorer {

// The constants of the algorithm, in the explorer's number type.
template <class Real>
struct Constants {
  Real eps1, eps, ZERO, QUARTER, ONE, TWO, FOUR, SEVEN, EIGHT;
};

struct Classification {
  int32_t period = 0;  // 0 = none; otherwise the period, or max_iter as the chaotic marker
  int32_t i = 0;       // counted iterations
};

// Principal complex square root of cR + i*cI, through two pointers.
template <class Real>
void sqrts(const Real& cR, const Real& cI, Real* sR, Real* sI) {
  using std::sqrt;
  const Real a = sqrt(cR * cR + cI * cI);
  if (a == Real(0)) {
    *sR = Real(0);
    *sI = Real(0);
    return;
  }
  if (cR > Real(0)) {
    *sR = sqrt(0.5 * (a + cR));
    *sI = cI * *sR / (a + cR);
  } else {
    Real s = sqrt(0.5 * (a - cR));
    if (cI < Real(0)) s = -s;
    *sI = s;
    *sR = cI * s / (a - cR);
  }
}

// What a variant adds to the classification. `V` provides:
//   using Real;
//   static bool extra_interior(const Real& cR, const Real& cI, int32_t& period);  // after the
//       four closed-form tests; true when it settled the point
//   static bool skips_off_range_axis;  // real points outside -2..0.25 take no path at all
//   static bool derivative_step(Real& J, const Real& zR);  // false once J shows chaos
// `cancel`, when given, is looked at on every checkpoint: once set, the result is abandoned.
template <class V>
Classification classify(const typename V::Real& cR, const typename V::Real& cI, int32_t max_iter,
                        const Constants<typename V::Real>& k,
                        const std::atomic<bool>* cancel = nullptr) {
  using Real = typename V::Real;
  using std::fabs;
  Classification out;
  int32_t& period = out.period;
  int32_t& i = out.i;
  Real zR = k.ZERO, zI = k.ZERO;

  const Real c4R = k.FOUR * cR;
  const Real c4I = k.FOUR * cI;
  Real tR, tI, c47R, c47I;
  sqrts<Real>(k.ONE - c4R, c4I, &tR, &tI);
  sqrts<Real>(-(c4R + k.SEVEN), -c4I, &c47R, &c47I);
  const Real uR = (k.ONE - c47R) * c4R + c4I * c47I + k.EIGHT;
  const Real uI = (k.ONE - c47R) * c4I - c4R * c47I;
  const Real vR = (k.ONE + c47R) * c4R - c4I * c47I + k.EIGHT;
  const Real vI = (k.ONE + c47R) * c4I + c4R * c47I;

  const Real oneMinusT = k.ONE - tR;
  const Real c4RFour = c4R + k.FOUR;
  if (oneMinusT * oneMinusT + tI * tI <= k.ONE) {
    period = 1;
    return out;
  }
  if (c4RFour * c4RFour + c4I * c4I <= k.ONE) {
    period = 2;
    return out;
  }
  if (uR * uR + uI * uI <= k.ONE || vR * vR + vI * vI <= k.ONE) {
    period = 3;
    return out;
  }
  if (V::extra_interior(cR, cI, period)) return out;

  int32_t compare = 1, next_compare = 1;
  Real lastzR = k.ZERO, lastzI = k.ZERO, absz = k.ZERO;

  if (cI == k.ZERO) {
    if (!(-k.TWO <= cR && cR <= k.QUARTER)) {
      if (V::skips_off_range_axis) return out;
    } else {
      // Real-axis path: zI stays 0; the derivative's growth marks chaotic orbits.
      Real J = k.ONE;
      auto step = [&] {
        absz = zR * zR;
        zR = absz + cR;
        if (!V::derivative_step(J, zR)) period = max_iter;
      };
      while (i < max_iter && absz < k.FOUR && period == 0) {
        step();
        if (--next_compare == 0) {
          if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return out;
          if (fabs(zR - lastzR) < k.eps1) {
            for (int32_t j = 0; j < compare && absz < k.FOUR && period == 0;) {
              step();
              ++j;
              if (fabs(zR - lastzR) < k.eps && fabs(zI - lastzI) < k.eps) period = j;
            }
          }
          ++compare;
          next_compare = compare;
          lastzR = zR;
          lastzI = zI;
        }
        ++i;
      }
      return out;
    }
  }

  // General path.
  Real tmp;
  auto step = [&] {
    tmp = zI * zI;
    zI = k.TWO * zR * zI + cI;
    absz = zR * zR + tmp;
    zR = absz - k.TWO * tmp + cR;
  };
  while (i < max_iter && absz < k.FOUR && period == 0) {
    step();
    if (--next_compare == 0) {
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return out;
      if (fabs(zR - lastzR) < k.eps1 && fabs(zI - lastzI) < k.eps1) {
        for (int32_t j = 0; j < compare && absz < k.FOUR && period == 0;) {
          step();
          ++j;
          if (fabs(zR - lastzR) < k.eps && fabs(zI - lastzI) < k.eps) period = j;
        }
      }
      ++compare;
      next_compare = compare;
      lastzR = zR;
      lastzI = zI;
    }
    ++i;
  }
  return out;
}

// The colour rule of one pixel, in scan order. `last_i` is the row's running count.
inline int period_color(int32_t period) {
  const int32_t wrapped = static_cast<int32_t>(17u * static_cast<uint32_t>(period) - 17u);
  return ((wrapped % 108) + 20) ^ 255;
}

inline int escape_color(int32_t i, int ix, int32_t& last_i) {
  int color;
  const int32_t up = static_cast<int32_t>(static_cast<uint32_t>(i) + 1u);
  const int32_t down = static_cast<int32_t>(static_cast<uint32_t>(i) - 1u);
  if (ix == 0)
    color = 0;
  else if (up < last_i)
    color = 8;
  else if (down > last_i)
    color = 7;
  else
    color = (i % 108) + 20;
  last_i = i;
  return color;
}

}  // namespace explorer
