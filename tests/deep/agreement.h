// FATHOM's pictures against the direct definition: every pixel classified at the view's
// precision with MPFR, and the colour rule applied in scan order.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "deep/fathom.h"
#include "deep/newton.h"
#include "multiprec/decimal.h"

namespace deeptest {

using explorer::Classification;
using explorer::FathomVariant;

struct DeepView {
  std::string name;
  int32_t max_iter;
  std::string cR, cI, dR, dI;
  int16_t maxx, maxy;
};

// The texts of the nucleus of period `period` that Newton's method finds from
// i + offset·(1 + i) at `prec` bits; nothing when it finds none.
inline std::optional<std::pair<std::string, std::string>> nucleus_near_i(const char* offset,
                                                                         long period,
                                                                         mpfr_prec_t prec) {
  const bigfloat d = bigfloat::parse(offset, prec);
  const bigfloat i = d + bigfloat(1.0L, prec);
  mpfr_t cR, cI;
  mpfr_init2(cR, prec);
  mpfr_init2(cI, prec);
  mpfr_set(cR, d.get_mpfr(), MPFR_RNDN);
  mpfr_set(cI, i.get_mpfr(), MPFR_RNDN);
  std::optional<std::pair<std::string, std::string>> texts;
  if (deep::find_nucleus(cR, cI, period)) texts.emplace(ExactText(cR), ExactText(cI));
  mpfr_clear(cR);
  mpfr_clear(cI);
  return texts;
}

inline explorer::View<bigfloat> view_of(const DeepView& d) {
  const explorer::View<bigfloat> wide = {
      bigfloat::parse(d.cR.c_str(), 70000), bigfloat::parse(d.cI.c_str(), 70000),
      bigfloat::parse(d.dR.c_str(), 70000), bigfloat::parse(d.dI.c_str(), 70000)};
  const mpfr_prec_t P = FathomVariant::precision(wide, d.maxx, d.maxy);
  return {bigfloat::parse(d.cR.c_str(), P), bigfloat::parse(d.cI.c_str(), P),
          bigfloat::parse(d.dR.c_str(), P), bigfloat::parse(d.dI.c_str(), P)};
}

inline explorer::Frame<bigfloat> frame_of(const DeepView& d) {
  const explorer::View<bigfloat> v = view_of(d);
  return {v, d.maxx, d.maxy, d.max_iter, FathomVariant::constants(v, d.maxx, d.maxy)};
}

// The classification of every pixel, row by row from the bottom, by `classify(ix, iy)`, on
// all hardware threads.
template <class F>
std::vector<Classification> classify_all(const DeepView& d, F classify) {
  std::vector<Classification> out(static_cast<size_t>(d.maxx) * static_cast<size_t>(d.maxy));
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency()); ++t)
    pool.emplace_back([&] {
      for (int n; (n = next++) < d.maxx * d.maxy;)
        out[static_cast<size_t>(n)] = classify(n % d.maxx, n / d.maxx);
    });
  for (std::thread& t : pool) t.join();
  return out;
}

// The colours the scan gives those classifications.
inline std::vector<int> colours(const DeepView& d, const std::vector<Classification>& c) {
  std::vector<int> out(c.size());
  for (int iy = 0; iy < d.maxy; ++iy) {
    int32_t last_i = 0;
    for (int ix = 0; ix < d.maxx; ++ix) {
      const size_t n =
          static_cast<size_t>(iy) * static_cast<size_t>(d.maxx) + static_cast<size_t>(ix);
      if (c[n].period != 0) {
        last_i = d.max_iter;
        out[n] = explorer::period_color(c[n].period);
      } else {
        out[n] = explorer::escape_color(c[n].i, ix, last_i);
      }
    }
  }
  return out;
}

// The direct definition: every pixel iterated at P bits on MPFR's own calls, so that the oracle
// shares no arithmetic with FATHOM; or, with `kernel`, in the whole-limb kernel. The frame is
// d's (frame_of), given where the view's texts are read once for several drawings.
inline std::vector<Classification> direct(const DeepView& d, const explorer::Frame<bigfloat>& f,
                                          bool kernel = false) {
  allow_whole_limbs = kernel;
  std::vector<Classification> out = classify_all(d, [&](int ix, int iy) {
    return explorer::classify<FathomVariant>(FathomVariant::real_of_column(ix, f.maxx, f.view),
                                             FathomVariant::imag_of_row(iy, f.maxy, f.view),
                                             f.max_iter, f.k);
  });
  allow_whole_limbs = true;
  return out;
}
inline std::vector<Classification> direct(const DeepView& d, bool kernel = false) {
  return direct(d, frame_of(d), kernel);
}

template <bool kRebase = true>
std::vector<Classification> perturbed(const DeepView& d) {
  const deep::PerturbationRenderer<FathomVariant, kRebase> r(frame_of(d));
  return classify_all(d, [&](int ix, int iy) { return r.pixel(ix, iy); });
}

// Pixels 0..pixels-1 of a scan as `workers` workers of a drawing get them from `renderer`,
// in scan order.
template <class Renderer>
std::vector<Classification> by_workers(const Renderer& renderer, uint64_t pixels,
                                       unsigned workers) {
  explorer::LookAhead ahead(
      pixels, workers,
      [&](uint64_t first, uint64_t end, const explorer::Interrupt& interrupt,
          explorer::LookAhead& out) { renderer.classify(first, end, interrupt, out); });
  std::vector<Classification> out(pixels);
  for (uint64_t index = 0; index < pixels; ++index) {
    bool recompute = false;
    while (!ahead.try_take(index, out[index], recompute))
      ahead.wait_for(index, std::chrono::milliseconds(10));
    ahead.advance(index + 1);
  }
  return out;
}

// The classification of every pixel as `workers` workers of a drawing get it from the renderer
// (perturbed pixels two side by side), in the order of classify_all; kSkip false: without
// skipped steps.
template <bool kSkip = true>
std::vector<Classification> in_lanes(const DeepView& d, const explorer::Frame<bigfloat>& f,
                                     unsigned workers) {
  const deep::PerturbationRenderer<FathomVariant, true, kSkip> r(f);
  const size_t below = static_cast<size_t>(FathomVariant::kFirstRow * d.maxx);  // rows not drawn
  std::vector<Classification> out(below);
  const std::vector<Classification> drawn =
      by_workers(r, static_cast<uint64_t>(d.maxx) * static_cast<uint64_t>(d.maxy) - below, workers);
  out.insert(out.end(), drawn.begin(), drawn.end());
  return out;
}
template <bool kSkip = true>
std::vector<Classification> in_lanes(const DeepView& d, unsigned workers = 4) {
  return in_lanes<kSkip>(d, frame_of(d), workers);
}

struct Agreement {
  double equal;        // share of pixels of the same colour
  bool block_differs;  // some 3x3 block differs in every pixel
};

inline Agreement agreement(const DeepView& d, const std::vector<int>& a,
                           const std::vector<int>& b) {
  size_t same = 0;
  for (size_t n = 0; n < a.size(); ++n) same += a[n] == b[n];
  bool block = false;
  for (int y = 1; y + 1 < d.maxy && !block; ++y)
    for (int x = 1; x + 1 < d.maxx && !block; ++x) {
      bool all = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const size_t n = static_cast<size_t>(y + dy) * static_cast<size_t>(d.maxx) +
                           static_cast<size_t>(x + dx);
          all = all && a[n] != b[n];
        }
      block = all;
    }
  return {static_cast<double>(same) / static_cast<double>(a.size()), block};
}

}  // namespace deeptest
