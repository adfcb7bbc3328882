// FATHOM: the explorer of VELDRINE with numbers of the precision P its view needs (see
// view_precision.h) instead of 240 bits, and tolerances that follow the view: eps1 = h·2^-24,
// eps = min(2^-30, h·2^64), so that no orbit counts as periodic merely because it passes
// within a pixel of a cycle. Pixels are iterated as differences from one reference orbit.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>

#include "deep/bigfloat.h"
#include "deep/perturbation_renderer.h"
#include "deep/view_precision.h"
#include "explorer/engine.h"
#include "explorer/saves.h"
#include "explorer/variant.h"
#include "multiprec/decimal.h"
#include "suite_version.h"

namespace explorer {

struct FathomVariant : VariantDefaults<bigfloat> {
  using Real = bigfloat;
  static constexpr const char* kName = "FATHOM";
  static constexpr const char* kVersion = MANDELSUITE_VERSION;
  static constexpr const char* kTry = "3000 0 1 1e-300 7.5e-301 320 240 0.75";
  static constexpr int kFirstRow = 0;
  static constexpr bool skips_off_range_axis = true;
  static constexpr const char* kDeltaMinimum = "1e-19700";
  template <class Self>
  using Renderer = deep::PerturbationRenderer<Self>;

  static Constants<Real> constants(const View<Real>& v, int16_t maxx, int16_t maxy) {
    const mpfr_prec_t P = precision(v, maxx, maxy);
    const Real h = deep::pixel_spacing(v, maxx, maxy, P);
    const Real wide(0x1p-30L, P);
    const Real loose = h * 0x1p64;
    auto at = [P](long double x) { return Real(x, P); };
    return {.eps1 = h * 0x1p-24,
            .eps = loose < wide ? loose : wide,
            .ZERO = at(0),
            .QUARTER = at(0.25L),
            .ONE = at(1),
            .TWO = at(2),
            .FOUR = at(4),
            .SEVEN = at(7),
            .EIGHT = at(8)};
  }
  // The precision of every number of the view (at most kMaxPrecision).
  static mpfr_prec_t precision(const View<Real>& v, int16_t maxx, int16_t maxy) {
    return std::min(deep::view_precision(v, maxx, maxy), deep::kMaxPrecision);
  }
  // The view as FATHOM draws it: its four numbers rounded to nearest at P bits.
  static View<Real> settle(const View<Real>& v, int16_t maxx, int16_t maxy) {
    const mpfr_prec_t P = precision(v, maxx, maxy);
    return {v.centerR.rounded(P), v.centerI.rounded(P), v.deltaR.rounded(P), v.deltaI.rounded(P)};
  }
  static std::string view_note(const View<Real>& v, int16_t maxx, int16_t maxy) {
    return " " + std::to_string(precision(v, maxx, maxy)) + " bits";
  }

  // Enough bits for any view's precision from the text alone; settle() rounds to P.
  static Real parse_real(const char* text) { return Real::parse(text, deep::kMaxPrecision + 64); }

  static Real imag_of_row(int iy, int16_t maxy, const View<Real>& v) {
    return ((2 * v.deltaI) * iy) / maxy + (v.centerI - v.deltaI);
  }
  static Real real_of_column(int ix, int16_t maxx, const View<Real>& v) {
    return ((2 * v.deltaR) * ix) / maxx + (v.centerR - v.deltaR);
  }
  static int ins_row(int16_t maxy) { return maxy / 2 - 2; }

  static bool beyond_precision(const View<Real>& v, int16_t maxx, int16_t maxy) {
    return deep::view_precision(v, maxx, maxy) > deep::kMaxPrecision;
  }
  static std::string beyond_text() {
    return "the view would need more than " + std::to_string(deep::kMaxPrecision) + " bits";
  }
  static std::string round_trip_text(const Real& x) { return shortest_text(x); }
  static std::string exact_text(const Real& x) { return ExactText(x.get_mpfr()); }

  // J = J * (2 * |zR|); chaos once J > 1e38 (rounded to double).
  static bool derivative_step(Real& J, const Real& zR) {
    J *= 2 * fabs(zR);
    return !(J > Real(static_cast<double>(1e38L), J.precision()));
  }

  static const char* save(bool gif, int16_t maxx, int16_t maxy) {
    const char* const file = gif ? "FATHOM.GIF" : "FATHOM.PCX";
    save_screen(file, gif, maxx, maxy);
    return file;
  }
  // Every digit the view's precision needs: the point reads back exactly.
  static void print_point(const Real& x, const Real& y) {
    std::cout << "Cr:" << shortest_text(x) << "\n";
    std::cout << "Ci:" << shortest_text(y) << "\n";
    std::cout.flush();
  }
};

// FATHOM's orbit step at P bits: in place whenever the numbers share their precision (they
// do, every one of a view), otherwise as the expression.
template <>
inline void orbit_step<bigfloat>(bigfloat& zR, bigfloat& zI, bigfloat& absz, const bigfloat& cR,
                                 const bigfloat& cI, const bigfloat& TWO) {
  if (!orbit_step_in_place(zR, zI, absz, cR, cI, TWO))
    orbit_step_expression(zR, zI, absz, cR, cI, TWO);
}

}  // namespace explorer

int fathom_run(int argc, char** argv);
