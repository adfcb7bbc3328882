// VELDRINE: the explorer with every coordinate and orbit value in 240-bit mfloat, for deep
// zooms. Every screen row is drawn; real points outside -2..0.25 are not iterated.
#pragma once

#include <cstdint>
#include <iomanip>
#include <iostream>
#include <string>

#include "explorer/engine.h"
#include "explorer/saves.h"
#include "explorer/variant.h"
#include "multiprec/decimal.h"
#include "multiprec/fixed240_lanes.h"
#include "multiprec/mfloat.h"

// For the title's point in cursor mode, beside the long double ones of the engine.
inline std::string fixed_text(const mfloat& x, int decimals) {
  return FixedText(x.get_mpfr(), decimals);
}
inline double log10_abs(const mfloat& x) {
  return Log10Abs(x.get_mpfr());
}

namespace explorer {

// The shortest decimal text that atofm reads back as exactly x.
std::string shortest_text(const mfloat& x);

struct VeldrineVariant : VariantDefaults<mfloat> {
  using Real = mfloat;
  static constexpr const char* kName = "VELDRINE";
  static constexpr const char* kVersion = "0.12";
  static constexpr const char* kTry = "8640 -0.7835 0.1455 0.008 0.006 320 240 0.75";
  static constexpr int kFirstRow = 0;
  static constexpr bool skips_off_range_axis = true;
  static constexpr int kOrbitLanes = fixed240::lanes::kLanes;  // see run_orbit_lanes

  // Every number of the program has this precision: its constants and its command line, and
  // so every result computed from them.
  static constexpr mpfr_prec_t kPrecision = mfloat::kMaxPrec;

  static Constants<Real> constants(const View<Real>& = {}, int16_t = 0, int16_t = 0) {
    return {.eps1 = Real(static_cast<long double>(1e-68), kPrecision),
            .eps = Real(0x1p-80L, kPrecision),
            .ZERO = Real(0.0L, kPrecision),
            .QUARTER = Real(0.25L, kPrecision),
            .ONE = Real(1.0L, kPrecision),
            .TWO = Real(2.0L, kPrecision),
            .FOUR = Real(4.0L, kPrecision),
            .SEVEN = Real(7.0L, kPrecision),
            .EIGHT = Real(8.0L, kPrecision)};
  }
  static Real parse_real(const char* text) { return atofm(text, kPrecision); }

  static Real imag_of_row(int iy, int16_t maxy, const View<Real>& v) {
    return ((2 * v.deltaI) * iy) / maxy + (v.centerI - v.deltaI);
  }
  static Real real_of_column(int ix, int16_t maxx, const View<Real>& v) {
    return ((2 * v.deltaR) * ix) / maxx + (v.centerR - v.deltaR);
  }
  static int ins_row(int16_t maxy) { return maxy / 2 - 2; }

  // A view finer than 240 bits draw faithfully goes on in the next program of the ladder:
  // a pixel spacing h below 2^24·eps1 (where eps1 would find periods in orbits that merely
  // pass within a pixel of a cycle) or below 2^-232 of the largest coordinate (where 240 bits
  // no longer tell the pixels apart). Such a view given on the command line is drawn as it
  // is, with a line on standard error that names the program for it.
  static bool beyond_precision(const View<Real>& v, int16_t maxx, int16_t maxy);
  static constexpr bool kNamesDeeper = true;
  static std::string exact_text(const Real& x) { return ExactText(x.get_mpfr()); }
  static std::string round_trip_text(const Real& x) { return shortest_text(x); }

  // J = J * (2 * |zR|) as a compound product; chaos once J > 1e38.
  static bool derivative_step(Real& J, const Real& zR) {
    static const Real BigJ(static_cast<long double>(1e38), kPrecision);
    J *= 2 * fabs(zR);
    return !(J > BigJ);
  }

  static const char* save(bool gif, int16_t maxx, int16_t maxy) {
    const char* const file = gif ? "VELDRINE.GIF" : "VELDRINE.PCX";
    save_screen(file, gif, maxx, maxy);
    return file;
  }

  static void print_point(const Real& x, const Real& y) {
    std::cout << "Cr:" << std::setprecision(71) << x << "\n";
    std::cout << "Ci:" << std::setprecision(71) << y << "\n";
    std::cout.flush();
  }
};

// VELDRINE's orbit step: in the 240-bit kernel whenever it takes the values, otherwise as
// the expression; the same operations, so the same results either way.
template <>
[[gnu::always_inline]] inline void orbit_step<mfloat>(mfloat& zR, mfloat& zI, mfloat& absz,
                                                      const mfloat& cR, const mfloat& cI,
                                                      const mfloat& TWO) {
  if (!orbit_step_240(zR, zI, absz, cR, cI, TWO)) orbit_step_expression(zR, zI, absz, cR, cI, TWO);
}

// Runs the first `count` of `lanes` until at least one of them ends, all in the eight-lane
// kernel where the CPU has it, and returns a bit for each that ended. Each orbit takes exactly
// the steps and checkpoints it would take alone; a step the lanes do not take (a zero part, an
// exact cancellation) is taken by the orbit on its own. `cancel` is also looked at every few
// thousand steps: a rest holds the worker there, a stop returns at once (perhaps 0). Without
// the kernel the first orbit runs to its end alone.
unsigned run_orbit_lanes(int count, Orbit<mfloat>* const* lanes, int32_t max_iter,
                         const Constants<mfloat>& k, const Interrupt* cancel);

}  // namespace explorer

int veldrine_run(int argc, char** argv);
