// Classification of one point c = cR + i*cI: the closed-form interior tests, then the escape
// iteration with cycle detection (or the real-axis path). A pure function of the point and
// the iteration limit, written once for every number type the explorers use.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "explorer/interrupt.h"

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
    *sR = a;  // +0, of the operands' precision
    *sI = a;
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

// The cycle detector's state: the orbit point saved at the last checkpoint, the steps between
// checkpoints (1, 2, 3, ...: they grow by one each time) and the steps left to the next one.
template <class Real>
struct Cycle {
  Real lastzR, lastzI;
  int32_t compare, next_compare;
};

// A point on the general path between two orbit steps.
template <class Real>
struct Orbit : Cycle<Real> {
  Real cR, cI, zR, zI, absz;
  int32_t i, period;
};

// One orbit step of the general path, in exactly this form: absz is |z|^2 before the step.
template <class Real>
[[gnu::always_inline]] inline void orbit_step_expression(Real& zR, Real& zI, Real& absz,
                                                         const Real& cR, const Real& cI,
                                                         const Real& TWO) {
  const Real tmp = zI * zI;
  zI = TWO * zR * zI + cI;
  absz = zR * zR + tmp;
  zR = absz - TWO * tmp + cR;
}

// The step the loops take; a number type may specialise it with a faster form of the same
// operations.
template <class Real>
[[gnu::always_inline]] inline void orbit_step(Real& zR, Real& zI, Real& absz, const Real& cR,
                                              const Real& cI, const Real& TWO) {
  orbit_step_expression(zR, zI, absz, cR, cI, TWO);
}

// The same step in 80 bits. Doubling is exact, so x + x is TWO * x bit for bit, and the x87
// adds sooner than it multiplies; TWO then needs no register.
[[gnu::always_inline]] inline void orbit_step(long double& zR, long double& zI, long double& absz,
                                              const long double& cR, const long double& cI,
                                              const long double&) {
  const long double tmp = zI * zI;
  zI = (zR + zR) * zI + cI;
  absz = zR * zR + tmp;
  zR = absz - (tmp + tmp) + cR;
}

// Is the orbit point (zR, zI) within `tolerance` of the point saved at the last checkpoint, in
// both parts?
template <class Real>
[[gnu::always_inline]] inline bool near_saved_point(const Cycle<Real>& c, const Real& zR,
                                                    const Real& zI, const Real& tolerance) {
  using std::fabs;
  return fabs(zR - c.lastzR) < tolerance && fabs(zI - c.lastzI) < tolerance;
}

// At a checkpoint: is the orbit point (zR, zI) back within eps1 of the point saved there?
template <class Real>
[[gnu::always_inline]] inline bool back_at_saved_point(const Cycle<Real>& c, const Real& zR,
                                                       const Real& zI, const Constants<Real>& k) {
  return near_saved_point(c, zR, zI, k.eps1);
}

// A checkpoint that finds the orbit elsewhere, passed without leaving a tight loop: true when
// it saved the point for the next one; false when the orbit is back (or cancelled) and
// checkpoint() must look closer.
template <class Real>
[[gnu::always_inline]] inline bool passes_checkpoint(Cycle<Real>& c, const Real& zR, const Real& zI,
                                                     const Constants<Real>& k,
                                                     const Interrupt* cancel) {
  if (cancel != nullptr && cancel->stopped()) return false;
  if (back_at_saved_point(c, zR, zI, k)) return false;
  ++c.compare;
  c.lastzR = zR;
  c.lastzI = zI;
  return true;
}

// The checkpoint of every loop, due after the counted step that brought next_compare to 0:
// has the orbit (zR, zI) come back to the point saved `compare` steps ago? Then `step` (one
// more orbit step, uncounted, of the loop's own state) runs until the orbit is within eps of
// that point again, and the steps taken are the period. Returns false when cancelled.
template <class Real, class Step>
bool checkpoint(Cycle<Real>& c, const Real& zR, const Real& zI, const Real& absz, int32_t& period,
                const Constants<Real>& k, const Interrupt* cancel, Step step) {
  if (cancel != nullptr && cancel->stopped()) return false;
  if (back_at_saved_point(c, zR, zI, k)) {
    for (int32_t j = 0; j < c.compare && absz < k.FOUR && period == 0;) {
      step();
      ++j;
      if (near_saved_point(c, zR, zI, k.eps)) period = j;
    }
  }
  ++c.compare;
  c.next_compare = c.compare;
  c.lastzR = zR;
  c.lastzI = zI;
  return true;
}

template <class Real>
bool checkpoint(Orbit<Real>& o, const Constants<Real>& k, const Interrupt* cancel) {
  return checkpoint(o, o.zR, o.zI, o.absz, o.period, k, cancel,
                    [&] { orbit_step(o.zR, o.zI, o.absz, o.cR, o.cI, k.TWO); });
}

template <class Real>
bool orbit_going(const Orbit<Real>& o, int32_t max_iter, const Constants<Real>& k) {
  return o.i < max_iter && o.absz < k.FOUR && o.period == 0;
}

// The end of a counted step whose checkpoint is due: the checkpoint, then the count.
template <class Real>
bool finish_checkpoint_step(Orbit<Real>& o, int32_t max_iter, const Constants<Real>& k,
                            const Interrupt* cancel) {
  if (!checkpoint(o, k, cancel)) return false;
  ++o.i;
  return orbit_going(o, max_iter, k);
}

// Runs a point on the general path to its end. The tight loop holds only the step, the
// counts, the escape test and the checkpoints that pass, so the orbit stays in registers; a
// checkpoint that finds the orbit back is handled outside it.
template <class Real>
void run_orbit(Orbit<Real>& o, int32_t max_iter, const Constants<Real>& k,
               const Interrupt* cancel) {
  bool going = orbit_going(o, max_iter, k);
  while (going) {
    Real zR = o.zR, zI = o.zI, absz = o.absz;
    const Real cR = o.cR, cI = o.cI, TWO = k.TWO, FOUR = k.FOUR;
    int32_t i = o.i, next_compare = o.next_compare;
    bool due = false;
    for (;;) {
      orbit_step(zR, zI, absz, cR, cI, TWO);
      if (--next_compare == 0) [[unlikely]] {
        if ((due = !passes_checkpoint(o, zR, zI, k, cancel))) break;
        next_compare = o.compare;
      }
      ++i;
      if (!(i < max_iter && absz < FOUR)) break;
    }
    o.zR = zR, o.zI = zI, o.absz = absz, o.i = i, o.next_compare = next_compare;
    going = due ? finish_checkpoint_step(o, max_iter, k, cancel) : false;
  }
}

// Runs two points on the general path side by side until one of them ends (both may); each
// takes exactly the steps it would take alone. Two independent orbits hide the latency of
// the floating-point unit. Returns a bit for each that ended: 1 for `a`, 2 for `b`.
template <class Real>
int run_orbit_pair(Orbit<Real>& a, Orbit<Real>& b, int32_t max_iter, const Constants<Real>& k,
                   const Interrupt* cancel) {
  int ended = (orbit_going(a, max_iter, k) ? 0 : 1) | (orbit_going(b, max_iter, k) ? 0 : 2);
  while (ended == 0) {
    Real azR = a.zR, azI = a.zI, aabs = a.absz, bzR = b.zR, bzI = b.zI, babs = b.absz;
    const Real acR = a.cR, acI = a.cI, bcR = b.cR, bcI = b.cI, TWO = k.TWO, FOUR = k.FOUR;
    int32_t ai = a.i, anext = a.next_compare, bi = b.i, bnext = b.next_compare;
    bool due;
    for (;;) {
      orbit_step(azR, azI, aabs, acR, acI, TWO);
      orbit_step(bzR, bzI, babs, bcR, bcI, TWO);
      due = false;
      if (--anext == 0) [[unlikely]] {
        if (passes_checkpoint(a, azR, azI, k, cancel))
          anext = a.compare;
        else
          due = true;
      }
      if (--bnext == 0) [[unlikely]] {
        if (passes_checkpoint(b, bzR, bzI, k, cancel))
          bnext = b.compare;
        else
          due = true;
      }
      if (due) break;
      ++ai;
      ++bi;
      if (!(ai < max_iter && aabs < FOUR) || !(bi < max_iter && babs < FOUR)) break;
    }
    a.zR = azR, a.zI = azI, a.absz = aabs, a.i = ai, a.next_compare = anext;
    b.zR = bzR, b.zI = bzI, b.absz = babs, b.i = bi, b.next_compare = bnext;
    if (due) {
      // Each lane ends its step: its checkpoint if due, then its count.
      for (auto [o, bit] : {std::pair{&a, 1}, std::pair{&b, 2}}) {
        bool going;
        if (o->next_compare == 0) {
          going = finish_checkpoint_step(*o, max_iter, k, cancel);
        } else {
          ++o->i;
          going = orbit_going(*o, max_iter, k);
        }
        if (!going) ended |= bit;
      }
    } else {
      if (!orbit_going(a, max_iter, k)) ended |= 1;
      if (!orbit_going(b, max_iter, k)) ended |= 2;
    }
  }
  return ended;
}

// One counted step of a point on the general path, as run_orbit takes it; false when the
// point has ended.
template <class Real>
bool step_orbit(Orbit<Real>& o, int32_t max_iter, const Constants<Real>& k,
                const Interrupt* cancel) {
  orbit_step(o.zR, o.zI, o.absz, o.cR, o.cI, k.TWO);
  if (--o.next_compare == 0) return finish_checkpoint_step(o, max_iter, k, cancel);
  ++o.i;
  return orbit_going(o, max_iter, k);
}

// Runs to its end a point on the general path whose orbit point comes back to itself, bit for
// bit, after `q` steps (none of them escaping): the orbit then goes round that cycle for ever,
// so every later checkpoint and identification compares two of the cycle's points. They are
// computed once, and the checkpoints read them instead of stepping between them; the result is the
// one run_orbit gives. False, with `o` untouched, when the point does not come back after q steps.
template <class Real>
bool run_orbit_on_cycle(Orbit<Real>& o, int32_t q, int32_t max_iter, const Constants<Real>& k,
                        const Interrupt* cancel) {
  if (q < 1) return false;
  std::vector<Real> re, im;
  re.reserve(static_cast<size_t>(q));
  im.reserve(static_cast<size_t>(q));
  Real zR = o.zR, zI = o.zI, absz = o.absz;
  for (int32_t t = 0; t < q; ++t) {
    re.push_back(zR);
    im.push_back(zI);
    orbit_step(zR, zI, absz, o.cR, o.cI, k.TWO);
    if (!(absz < k.FOUR)) return false;  // the escape test of each of the cycle's points
  }
  if (!(zR == re[0] && zI == im[0])) return false;
  size_t at = 0;  // the orbit point is the cycle's point `at`
  auto move = [&](int64_t steps) {
    at = static_cast<size_t>((static_cast<int64_t>(at) + steps) % q);
    o.zR = re[at];
    o.zI = im[at];
  };
  // absz: every step round the cycle has passed the escape test.
  while (o.i < max_iter && o.period == 0) {
    if (o.next_compare > max_iter - o.i) {  // the limit comes before the checkpoint
      o.i = max_iter;
      break;
    }
    move(o.next_compare);
    o.i += o.next_compare;
    if (!checkpoint(o, o.zR, o.zI, absz, o.period, k, cancel, [&] { move(1); })) break;
  }
  return true;
}

// Runs the first `count` of `lanes` (1, or up to Lanes) until at least one of them ends;
// returns a bit for each that ended (bit n for lanes[n]). More than two lanes are a number
// type's own: run_orbit_lanes, found with the type.
template <int Lanes, class Real>
unsigned run_orbits(int count, Orbit<Real>* const* lanes, int32_t max_iter,
                    const Constants<Real>& k, const Interrupt* cancel) {
  if constexpr (Lanes > 2) {
    return run_orbit_lanes(count, lanes, max_iter, k, cancel);
  } else {
    if (Lanes == 2 && count == 2)
      return static_cast<unsigned>(run_orbit_pair(*lanes[0], *lanes[1], max_iter, k, cancel));
    run_orbit(*lanes[0], max_iter, k, cancel);
    return 1;
  }
}

// The quantities of the closed-form interior tests at c: each one is at most 1 inside its
// component (the main cardioid, the period-2 disc, the two period-3 components).
template <class Real>
struct ClosedForms {
  Real cardioid, disc, upper3, lower3;

  // The period of the first component that holds c, 0 for none.
  int32_t period(const Constants<Real>& k) const {
    if (cardioid <= k.ONE) return 1;
    if (disc <= k.ONE) return 2;
    if (upper3 <= k.ONE || lower3 <= k.ONE) return 3;
    return 0;
  }
};

template <class Real>
ClosedForms<Real> closed_forms(const Real& cR, const Real& cI, const Constants<Real>& k) {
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
  return {oneMinusT * oneMinusT + tI * tI, c4RFour * c4RFour + c4I * c4I, uR * uR + uI * uI,
          vR * vR + vI * vI};
}

// `orbit` set up for the general path of c = cR + i·cI, before its first step.
template <class Real>
void start_general_path(const Real& cR, const Real& cI, const Constants<Real>& k,
                        Orbit<Real>& orbit) {
  orbit.cR = cR;
  orbit.cI = cI;
  orbit.zR = orbit.zI = orbit.absz = orbit.lastzR = orbit.lastzI = k.ZERO;
  orbit.i = 0;
  orbit.compare = orbit.next_compare = 1;
  orbit.period = 0;
}

// The closed-form tests, then the real-axis path when it applies. Returns true when `out`
// is the classification; otherwise `orbit` is set up for the general path.
template <class V>
bool classify_start(const typename V::Real& cR, const typename V::Real& cI, int32_t max_iter,
                    const Constants<typename V::Real>& k, const Interrupt* cancel,
                    Classification& out, Orbit<typename V::Real>& orbit) {
  using Real = typename V::Real;
  using std::fabs;
  out = {};
  int32_t& period = out.period;
  int32_t& i = out.i;

  const ClosedForms<Real> forms = closed_forms(cR, cI, k);
  if ((period = forms.period(k)) != 0) return true;
  if (V::extra_interior(cR, cI, period)) return true;

  if (cI == k.ZERO) {
    if (!(-k.TWO <= cR && cR <= k.QUARTER)) {
      if (V::skips_off_range_axis) return true;
    } else {
      // Real-axis path: zI stays 0; the derivative's growth marks chaotic orbits.
      Real zR = k.ZERO, zI = k.ZERO, absz = k.ZERO;
      Cycle<Real> cycle{k.ZERO, k.ZERO, 1, 1};
      Real J = k.ONE;
      auto step = [&] {
        absz = zR * zR;
        zR = absz + cR;
        if (!V::derivative_step(J, zR)) period = max_iter;
      };
      while (i < max_iter && absz < k.FOUR && period == 0) {
        step();
        if (--cycle.next_compare == 0 && !checkpoint(cycle, zR, zI, absz, period, k, cancel, step))
          return true;
        ++i;
      }
      return true;
    }
  }

  start_general_path(cR, cI, k, orbit);
  return false;
}

// The classification of one point. `cancel`, when given, is looked at on every checkpoint:
// the orbit waits there while it rests, and is abandoned once it stops.
template <class V>
Classification classify(const typename V::Real& cR, const typename V::Real& cI, int32_t max_iter,
                        const Constants<typename V::Real>& k, const Interrupt* cancel = nullptr) {
  Classification out;
  Orbit<typename V::Real> orbit;
  if (!classify_start<V>(cR, cI, max_iter, k, cancel, out, orbit)) {
    run_orbit(orbit, max_iter, k, cancel);
    out = {orbit.period, orbit.i};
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
