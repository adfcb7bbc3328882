// Orbits of the explorers' general path eight at a time in the lane kernel (lane_kernel.h), for
// number types over one MPFR number of P bits: VELDRINE's mfloat at 240 bits, FATHOM's bigfloat
// at its view's precision.
#pragma once

#include <mpfr.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

#include "explorer/classify.h"
#include "multiprec/lane_kernel.h"

namespace explorer {

// Each lane's orbit point compared, bit for bit, with the points it had a multiple of `cycle`
// steps before, up to 4 and up to 64 times `cycle` (two anchors, renewed once they are that
// far behind: short cycles are seen soon after the orbit closes them, long ones too).
template <long P>
class CycleWatch {
 public:
  explicit CycleWatch(int32_t cycle) : cycle_(cycle) {}

  // Lane n of the pack's z (zR, zI) has taken `steps` more steps (all of them since the last
  // look, if it is watched): the length of the cycle it came round at this look, or 0.
  int32_t stepped(const lane_kernel::Pack<P>& zR, const lane_kernel::Pack<P>& zI, int n,
                  int32_t steps) {
    namespace lanes = lane_kernel;
    auto anchor = [&](int a) {
      lanes::Copy(zR, n, anchor_[a][0], n);
      lanes::Copy(zI, n, anchor_[a][1], n);
      anchored_at_[a][n] = since_[n];
    };
    if (!((watched_ >> n) & 1)) {
      since_[n] = 0;
      anchor(0);
      anchor(1);
      watched_ = static_cast<lanes::Mask>(watched_ | 1u << n);
      return 0;
    }
    since_[n] += steps;
    if (since_[n] % cycle_ != 0) return 0;
    for (int a = 0; a < 2; ++a) {
      const int32_t behind = since_[n] - anchored_at_[a][n];
      if (lanes::Same(zR, n, anchor_[a][0], n) && lanes::Same(zI, n, anchor_[a][1], n))
        return behind;
      if (behind == kCompares[a] * cycle_) anchor(a);
    }
    return 0;
  }
  // Lane n stepped outside the pack: its anchors no longer hold. (The uncounted steps of a
  // checkpoint that finds the orbit back are not told; a cycle length they put off is one that
  // run_orbit_on_cycle finds the orbit does not come back after, and refuses.)
  void drop(int n) { watched_ = static_cast<lane_kernel::Mask>(watched_ & ~(1u << n)); }
  // The most steps lane n may take before its next look.
  int32_t steps_to_look(int n) const {
    return (watched_ >> n) & 1 ? cycle_ - since_[n] % cycle_ : INT32_MAX;
  }

 private:
  static constexpr int32_t kCompares[2] = {4, 64};
  int32_t cycle_;
  lane_kernel::Pack<P> anchor_[2][2];                 // [anchor][real, imaginary part]
  int32_t since_[lane_kernel::kLanes] = {};           // steps since the lane was first anchored
  int32_t anchored_at_[2][lane_kernel::kLanes] = {};  // since_ at each anchor
  lane_kernel::Mask watched_ = 0;
};

// Runs the first `count` of `orbits` until at least one of them ends, all in the P-bit lanes,
// and returns a bit for each that ended. Each orbit takes exactly the steps and checkpoints it
// would take alone: each one's z enters the pack once its parts are regular; the pack runs to
// the nearest checkpoint or iteration limit of its lanes; a lane at its checkpoint, escape or
// limit goes back to its Orbit for the usual finish_checkpoint_step and count; a step the
// kernel declines (a zero part, an exact cancellation) is the orbit's own counted step. `cancel`
// is also looked at every fraction of a millisecond: a rest holds the worker there, a stop
// returns at once (perhaps 0).
//
// With a `cycle` length L > 0 (the period the orbits are expected to settle on), each orbit's
// point is also compared, bit for bit, with points it had a multiple of L steps before
// (CycleWatch): one that has come back to itself goes round that cycle for ever, and is finished
// from it (run_orbit_on_cycle) instead of stepped to the checkpoint that finds it.
//
// The caller has made sure that the lanes are Available and that k.TWO is 2; `writable(x)`
// gives the MPFR number of x to write in place.
template <long P, class Real, class Writable>
unsigned run_orbits_in_kernel(int count, Orbit<Real>* const* orbits, int32_t max_iter,
                              const Constants<Real>& k, const Interrupt* cancel, Writable writable,
                              int32_t cycle = 0) {
  namespace lanes = lane_kernel;
  // The most steps between two looks at the interrupt: about 0.3 ms of eight orbits, so that a
  // pause or a stop reaches the worker soon even where the orbits' checkpoints lie tens of
  // thousands of steps apart. A step's work grows about as the square of P.
  constexpr int kStepsBetweenLooks =
      static_cast<int>(std::max<long>(16, 2048 * 240 * 240 / (P * P)));
  auto in_lanes = [](const Real& x) {
    const mpfr_srcptr m = x.get_mpfr();
    return m->_mpfr_prec == P && mpfr_regular_p(m);
  };
  unsigned ended = 0;
  for (int n = 0; n < count; ++n)
    if (!orbit_going(*orbits[n], max_iter, k)) ended |= 1u << n;
  if (ended != 0) return ended;
  lanes::Orbits<P> pack;
  lanes::Mask usable = 0;  // lanes whose c the kernel takes
  for (int n = 0; n < count; ++n) {
    const Orbit<Real>& o = *orbits[n];
    const lanes::Mask bit = static_cast<lanes::Mask>(1u << n);
    bool takes = o.absz.get_mpfr()->_mpfr_prec == P;
    for (auto [c, part, zero] :
         {std::tuple{&o.cR, &pack.cR, &pack.cR_zero}, std::tuple{&o.cI, &pack.cI, &pack.cI_zero}}) {
      if (mpfr_zero_p(c->get_mpfr()))
        *zero |= bit;
      else if (in_lanes(*c))
        lanes::Set<P>(*part, n, c->get_mpfr());
      else
        takes = false;
    }
    if (takes) usable |= bit;
  }
  lanes::Mask in = 0;     // lanes whose z is in the pack, not in their orbit
  lanes::Mask fresh = 0;  // lanes in the pack that have not taken a step there (no absz yet)
  CycleWatch<P> watch(cycle);
  int32_t closed[lanes::kLanes] = {};  // the length of the cycle a lane came round, or 0
  auto leave = [&](int n) {
    Orbit<Real>& o = *orbits[n];
    lanes::Get<P>(pack.zR, n, writable(o.zR));
    lanes::Get<P>(pack.zI, n, writable(o.zI));
    if (!((fresh >> n) & 1)) lanes::Get<P>(pack.absz, n, writable(o.absz));
    in = static_cast<lanes::Mask>(in & ~(1u << n));
  };
  while (ended == 0) {
    int steps = INT32_MAX;
    for (int n = 0; n < count; ++n) {
      Orbit<Real>& o = *orbits[n];
      const lanes::Mask bit = static_cast<lanes::Mask>(1u << n);
      if (!(in & bit)) {
        if (!(usable & bit) || !in_lanes(o.zR) || !in_lanes(o.zI)) {
          if (!step_orbit(o, max_iter, k, cancel)) ended |= bit;  // on its own
          watch.drop(n);
          continue;
        }
        lanes::Set<P>(pack.zR, n, o.zR.get_mpfr());
        lanes::Set<P>(pack.zI, n, o.zI.get_mpfr());
        in |= bit;
        fresh |= bit;
      }
      steps = std::min({steps, o.next_compare, max_iter - o.i});
      if (cycle > 0) steps = std::min(steps, watch.steps_to_look(n));
    }
    if (ended != 0 || in == 0) continue;
    const lanes::Run run = lanes::Steps<P>(pack, std::min(steps, kStepsBetweenLooks), in);
    if (run.steps > 0) fresh = 0;
    for (int n = 0; n < count && cycle > 0 && run.steps > 0; ++n)
      if ((in >> n) & 1) closed[n] = watch.stepped(pack.zR, pack.zI, n, run.steps);
    for (int n = 0; n < count; ++n) {
      if (!((in >> n) & 1)) continue;
      Orbit<Real>& o = *orbits[n];
      if (run.steps > 0) {
        // Every step counted but the last; the last ends at a checkpoint, the escape or the
        // iteration limit, with the values back in the orbit, or is counted in the pack.
        o.next_compare -= run.steps;
        o.i += run.steps - 1;
        bool going = true;
        if (o.next_compare == 0) {
          leave(n);
          going = finish_checkpoint_step(o, max_iter, k, cancel);
        } else if ((run.escaped >> n) & 1 || o.i + 1 == max_iter) {
          leave(n);
          ++o.i;
          going = orbit_going(o, max_iter, k);
        } else {
          ++o.i;
        }
        if (!going) {
          ended |= 1u << n;
          continue;
        }
      }
      if ((run.declined >> n) & 1) {
        leave(n);
        watch.drop(n);
        if (!step_orbit(o, max_iter, k, cancel)) {
          ended |= 1u << n;
          continue;
        }
      }
      if (closed[n] > 0) {
        // Still on its cycle, whatever steps it took since.
        if ((in >> n) & 1) leave(n);
        watch.drop(n);
        if (run_orbit_on_cycle(o, std::exchange(closed[n], 0), max_iter, k, cancel))
          ended |= 1u << n;
      }
    }
    // Waits here while the drawing rests; a stop leaves the orbits where they are.
    if (ended == 0 && cancel != nullptr && cancel->stopped()) break;
  }
  for (int n = 0; n < count; ++n)
    if ((in >> n) & 1) leave(n);
  return ended;
}

}  // namespace explorer
