// The number type and mappings of the explorers that compute in 80-bit extended precision.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "explorer/classify.h"
#include "explorer/engine.h"
#include "explorer/variant.h"

namespace explorer {

// What MORVANTE and PELSKARO share.
struct LongDoubleVariant : VariantDefaults<long double> {
  using Real = long double;
  static constexpr const char* kVersion = "0.13";
  static constexpr int kFirstRow = 1;    // the bottom screen row is never drawn
  static constexpr int kOrbitLanes = 2;  // orbits side by side: the fastest on the x87

  static Constants<Real> constants(const View<Real>& = {}, int16_t = 0, int16_t = 0) {
    return {.eps1 = 0x1p-60L,
            .eps = 0x1p-30L,
            .ZERO = 0,
            .QUARTER = 0.25L,
            .ONE = 1,
            .TWO = 2,
            .FOUR = 4,
            .SEVEN = 7,
            .EIGHT = 8};
  }
  static Real parse_real(const char* text) { return parse_long_double(text); }

  static Real imag_of_row(int iy, int16_t maxy, const View<Real>& v) {
    return ((iy - 1) * (2 * v.deltaI)) / maxy + (v.centerI - v.deltaI);
  }
  static Real real_of_column(int ix, int16_t maxx, const View<Real>& v) {
    return (ix * (2 * v.deltaR)) / maxx + (v.centerR - v.deltaR);
  }
  static int ins_row(int16_t maxy) { return maxy / 2 - 3; }

  // A zoom in past this carries on in the next program of the ladder: neighbouring pixels
  // closer than 8 units in the last place of the largest coordinate in the view (a spacing
  // below 2^-60 of |centre| + half size), or a spacing outside the range where long double
  // keeps all its 64 bits, no longer get distinct, exact points.
  static bool beyond_precision(const View<Real>& v, int16_t maxx, int16_t maxy) {
    auto too_fine = [](Real center, Real delta, int16_t pixels) {
      if (pixels <= 0 || delta == 0) return false;
      const Real spacing = std::fabs(2 * delta / pixels);
      return spacing < 0x1p-60L * (std::fabs(center) + std::fabs(delta)) ||
             spacing < LDBL_MIN * 0x1p64L;
    };
    return too_fine(v.centerR, v.deltaR, maxx) || too_fine(v.centerI, v.deltaI, maxy);
  }
  static std::string round_trip_text(const Real& x) { return shortest_text(x); }
  static std::string exact_text(const Real& x) { return explorer::exact_text(x); }

  // J = J * (2 * |zR|) with a single-precision 2; chaos once J is not <= 1e38.
  static bool derivative_step(Real& J, const Real& zR) {
    J = J * (2.0f * std::fabs(zR));
    return J <= 1e38;
  }

  static void print_point(const Real& x, const Real& y) {
    std::printf("Cr:%.19Lf\n", x);
    std::printf("Ci:%.19Lf\n", y);
  }
};

}  // namespace explorer
