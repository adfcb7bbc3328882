#include "multiprec/veldrine.h"

#include <mpfr.h>

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "multiprec/decimal.h"

namespace explorer {

std::string shortest_text(const mfloat& x) {
  const mpfr_srcptr m = x.get_mpfr();
  if (mpfr_zero_p(m)) return mpfr_signbit(m) ? "-0" : "0";
  std::string text;
  // MPFR's own count for a value of this precision always reads back exactly.
  const size_t most = mpfr_get_str_ndigits(10, mpfr_get_prec(m));
  for (size_t n = 1; n <= most; ++n) {
    text = RoundedText(m, n);
    if (atofm(text.c_str()) == x) break;
  }
  return text;
}

bool VeldrineVariant::beyond_precision(const View<Real>& v, int16_t maxx, int16_t maxy) {
  if (maxx <= 0 || maxy <= 0) return false;
  const Real hx = 2 * v.deltaR / maxx, hy = 2 * v.deltaI / maxy;
  const Real h = hy < hx ? hy : hx;
  const Real R = (fabs(v.centerR) < fabs(v.centerI) ? fabs(v.centerI) : fabs(v.centerR)) +
                 (v.deltaR < v.deltaI ? v.deltaI : v.deltaR);
  static const Real kFalsePeriods = constants().eps1 * 0x1p24;
  return h < kFalsePeriods || h * 0x1p232 < R;
}

namespace {

namespace lanes = fixed240::lanes;

// The most steps the lanes take between two looks at the interrupt: about 0.3 ms of eight
// orbits, so that a pause or a stop reaches the worker soon even where the orbits' checkpoints
// lie tens of thousands of steps apart.
constexpr int kStepsBetweenLooks = 2048;

// A number the lanes take: regular, of 240 bits.
bool InLanes(const mfloat& x) {
  return fixed240::Takes(x.get_mpfr());
}

}  // namespace

unsigned run_orbit_lanes(int count, Orbit<mfloat>* const* orbits, int32_t max_iter,
                         const Constants<mfloat>& k, const Interrupt* cancel) {
  if (!lanes::Available() || !fixed240::IsTwo(k.TWO.get_mpfr())) {
    run_orbit(*orbits[0], max_iter, k, cancel);
    return 1;
  }
  unsigned ended = 0;
  for (int n = 0; n < count; ++n)
    if (!orbit_going(*orbits[n], max_iter, k)) ended |= 1u << n;
  if (ended != 0) return ended;
  lanes::Orbits pack;
  lanes::Mask usable = 0;  // lanes whose c the kernel takes
  for (int n = 0; n < count; ++n) {
    const Orbit<mfloat>& o = *orbits[n];
    const lanes::Mask bit = static_cast<lanes::Mask>(1u << n);
    bool takes = o.absz.get_mpfr()->_mpfr_prec == fixed240::kPrec;
    for (auto [c, part, zero] :
         {std::tuple{&o.cR, &pack.cR, &pack.cR_zero}, std::tuple{&o.cI, &pack.cI, &pack.cI_zero}}) {
      if (mpfr_zero_p(c->get_mpfr()))
        *zero |= bit;
      else if (InLanes(*c))
        lanes::Set(*part, n, c->get_mpfr());
      else
        takes = false;
    }
    if (takes) usable |= bit;
  }
  lanes::Mask in = 0;     // lanes whose z is in the pack, not in their orbit
  lanes::Mask fresh = 0;  // lanes in the pack that have not taken a step there (no absz yet)
  auto leave = [&](int n) {
    Orbit<mfloat>& o = *orbits[n];
    lanes::Get(pack.zR, n, o.zR.kernel_mpfr());
    lanes::Get(pack.zI, n, o.zI.kernel_mpfr());
    if (!((fresh >> n) & 1)) lanes::Get(pack.absz, n, o.absz.kernel_mpfr());
    in = static_cast<lanes::Mask>(in & ~(1u << n));
  };
  while (ended == 0) {
    int steps = INT32_MAX;
    for (int n = 0; n < count; ++n) {
      Orbit<mfloat>& o = *orbits[n];
      const lanes::Mask bit = static_cast<lanes::Mask>(1u << n);
      if (!(in & bit)) {
        if (!(usable & bit) || !InLanes(o.zR) || !InLanes(o.zI)) {
          if (!step_orbit(o, max_iter, k, cancel)) ended |= bit;  // on its own
          continue;
        }
        lanes::Set(pack.zR, n, o.zR.get_mpfr());
        lanes::Set(pack.zI, n, o.zI.get_mpfr());
        in |= bit;
        fresh |= bit;
      }
      steps = std::min({steps, o.next_compare, max_iter - o.i});
    }
    if (ended != 0 || in == 0) continue;
    const lanes::Run run = lanes::Steps(pack, std::min(steps, kStepsBetweenLooks), in);
    if (run.steps > 0) fresh = 0;
    for (int n = 0; n < count; ++n) {
      if (!((in >> n) & 1)) continue;
      Orbit<mfloat>& o = *orbits[n];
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
        if (!step_orbit(o, max_iter, k, cancel)) ended |= 1u << n;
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

int veldrine_run(int argc, char** argv) {
  return explorer::Explorer<explorer::VeldrineVariant>::run(argc, argv);
}
