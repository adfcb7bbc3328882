// What an explorer variant supplies to the engine: the contract as a concept, member by
// member, and the defaults a variant inherits where it has nothing of its own.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>

#include "explorer/classify.h"
#include "explorer/view.h"

namespace explorer {

template <class V>
class DirectRenderer;

// The usual choices: one orbit at a time, no extra interior test, workers that need nothing
// of their own, no save keys, views drawn as given, and the direct classification as the
// renderer.
template <class Real>
struct VariantDefaults {
  static constexpr int kOrbitLanes = 1;
  static constexpr bool skips_off_range_axis = false;
  static constexpr const char* kDeltaMinimum = "1e-70";
  static constexpr bool kNamesDeeper = false;
  static bool extra_interior(const Real&, const Real&, int32_t&) { return false; }
  static bool beyond_precision(const View<Real>&, int16_t, int16_t) { return false; }
  static std::string beyond_text() { return "the view is finer than its numbers resolve"; }
  static View<Real> settle(const View<Real>& v, int16_t, int16_t) { return v; }
  static std::string view_note(const View<Real>&, int16_t, int16_t) { return ""; }
  static void worker_begin() {}
  static bool worker_pixel_done() { return true; }
  static const char* save(bool, int16_t, int16_t) { return nullptr; }
  template <class Self>
  using Renderer = DirectRenderer<Self>;
};

// clang-format off
template <class V>
concept Variant = requires(const typename V::Real& x, typename V::Real& out, int32_t& period,
                           const View<typename V::Real>& view, int16_t size, int index,
                           bool gif, const char* text) {
  typename V::Real;                       // the number type of coordinates and orbits
  typename V::template Renderer<V>;       // what classifies the pixels of a view
  { V::kName } -> std::convertible_to<const char*>;     // upper case: title, report, ladder
  { V::kVersion } -> std::convertible_to<const char*>;  // in the exit report
  { V::kTry } -> std::convertible_to<const char*>;      // the report's example command line
  { V::kFirstRow } -> std::convertible_to<int>;         // the first scan row drawn (0 or 1)
  { V::kOrbitLanes } -> std::convertible_to<int>;       // orbits a worker runs side by side
  { V::skips_off_range_axis } -> std::convertible_to<bool>;  // real c outside -2..1/4: no path
  { V::constants(view, size, size) } -> std::same_as<Constants<typename V::Real>>;  // of a view
  { V::settle(view, size, size) } -> std::same_as<View<typename V::Real>>;  // as it is drawn
  { V::view_note(view, size, size) } -> std::convertible_to<std::string>;  // in the title
  { V::kDeltaMinimum } -> std::convertible_to<const char*>;  // in the usage table
  { V::kNamesDeeper } -> std::convertible_to<bool>;  // a too fine view names the next program
  { V::parse_real(text) } -> std::same_as<typename V::Real>;        // a command-line real
  { V::imag_of_row(index, size, view) } -> std::same_as<typename V::Real>;   // scan row iy
  { V::real_of_column(index, size, view) } -> std::same_as<typename V::Real>;  // column ix
  { V::ins_row(size) } -> std::convertible_to<int>;     // the crosshair's row after Ins
  { V::beyond_precision(view, size, size) } -> std::convertible_to<bool>;  // hand a zoom on
  { V::beyond_text() } -> std::convertible_to<std::string>;  // why no zoom, with no one next
  { V::round_trip_text(x) } -> std::convertible_to<std::string>;  // shortest exact text
  { V::extra_interior(x, x, period) } -> std::convertible_to<bool>;  // after the closed forms
  { V::derivative_step(out, x) } -> std::convertible_to<bool>;  // real axis: false at chaos
  { V::worker_begin() };                  // once on each worker thread
  { V::worker_pixel_done() } -> std::convertible_to<bool>;  // false: the scan recomputes it
  { V::save(gif, size, size) } -> std::convertible_to<const char*>;  // g, p: the file or null
  { V::print_point(x, x) };               // the report's Cr and Ci lines
};
// clang-format on

}  // namespace explorer
