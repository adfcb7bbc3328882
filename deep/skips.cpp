#include "deep/skips.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "explorer/program.h"

namespace deep {

namespace {

using Block = Skip<FloatExp>;

constexpr double kSqrt2 = 1.4142135623730951;

FloatExp norm1(const FloatExp& re, const FloatExp& im) {
  return fabs(re) + fabs(im);
}

const FloatExp& smaller(const FloatExp& a, const FloatExp& b) {
  return b < a ? b : a;
}

// The step from reference point n: δ ← 2·Z_n·δ + dc, valid while the dropped δ² lies below
// the step's rounding (|δ| < ε·|Z_n|, which in the L1 norm is within 2ε·|Z_n| in the
// Euclidean) and z = Z_n + δ is still inside the escape radius 2.
Block single(const ReferenceOrbit& ref, size_t n) {
  Block b;
  b.aR = ldexp(ref.re_x(n), 1);
  b.aI = ldexp(ref.im_x(n), 1);
  b.bR = 1.0;
  const FloatExp rounding = norm1(ref.re_x(n), ref.im_x(n)) * kSkipTolerance;
  const FloatExp inside = std::max(0.0, (2 - std::hypot(ref.re(n), ref.im(n))) / 2);
  b.radius = smaller(rounding, inside);
  return b;
}

// Block x, then block y from where x ends. δ must lie within x's radius, and x's result,
// A_x·δ + B_x·dc, within y's (|a·b|_1 <= √2·|a|_1·|b|_1 for complex a and b).
Block merged(const Block& x, const Block& y, const FloatExp& dc_max) {
  Block r;
  r.aR = y.aR * x.aR - y.aI * x.aI;
  r.aI = y.aR * x.aI + y.aI * x.aR;
  r.bR = y.aR * x.bR - y.aI * x.bI + y.bR;
  r.bI = y.aR * x.bI + y.aI * x.bR + y.bI;
  const FloatExp room = y.radius - norm1(x.bR, x.bI) * dc_max * kSqrt2;
  const FloatExp gain = norm1(x.aR, x.aI) * kSqrt2;
  if (!(FloatExp(0.0) < room))
    r.radius = 0.0;
  else
    r.radius = gain.is_zero() ? x.radius : smaller(x.radius, room / gain);
  return r;
}

}  // namespace

Skips<FloatExp> make_skips(const ReferenceOrbit& ref, const FloatExp& dc_max,
                           const explorer::Interrupt* stop) {
  using Level = Skips<FloatExp>::Level;
  constexpr int kLowest = Skips<FloatExp>::kLowestLevel;
  // Blocks of 2^j steps from 1 + k·2^j that end before the last point: 1 + (k+1)·2^j <= size−2.
  auto blocks = [&ref](int j) { return ref.size() < 3 ? 0 : (ref.size() - 3) >> j; };
  std::vector<Level> levels;
  if (blocks(kLowest) == 0) return {};
  levels.emplace_back(blocks(kLowest));
  Level& lowest = levels.front();
  std::atomic<size_t> next{0};
  constexpr size_t kChunk = 1024;
  auto work = [&] {
    for (size_t first; (first = next.fetch_add(kChunk)) < lowest.size();) {
      if (stop != nullptr && stop->stopped()) return;
      for (size_t k = first; k < std::min(first + kChunk, lowest.size()); ++k) {
        const size_t n = 1 + (k << kLowest);
        Block b = single(ref, n);
        for (size_t t = 1; t < (size_t{1} << kLowest); ++t)
          b = merged(b, single(ref, n + t), dc_max);
        lowest[k] = b;
      }
    }
  };
  static const unsigned cpus = explorer::usable_cpus(explorer::own_cgroup());
  const unsigned threads =
      static_cast<unsigned>(std::min<size_t>(cpus, lowest.size() / kChunk + 1));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (stop != nullptr && stop->stopped()) return {};
  for (int j = kLowest + 1; blocks(j) > 0; ++j) {
    const Level& below = levels.back();
    Level level(blocks(j));
    for (size_t k = 0; k < level.size(); ++k)
      level[k] = merged(below[2 * k], below[2 * k + 1], dc_max);
    levels.push_back(std::move(level));
  }
  return Skips<FloatExp>(std::move(levels));
}

Skips<double> scaled_skips(const Skips<FloatExp>& skips, int scale_bits) {
  constexpr int64_t kLargest = 1000;  // exponents of A and B a double holds with room
  std::vector<Skips<double>::Level> levels;
  for (const Skips<FloatExp>::Level& from : skips.levels()) {
    Skips<double>::Level& level = levels.emplace_back(from.size());
    for (size_t k = 0; k < from.size(); ++k) {
      const Block& b = from[k];
      Skip<double>& s = level[k];
      if (norm1(b.aR, b.aI).exponent() > kLargest || norm1(b.bR, b.bI).exponent() > kLargest)
        continue;  // never taken: radius 0
      s = {b.aR.to_double(), b.aI.to_double(), b.bR.to_double(), b.bI.to_double(),
           ldexp(b.radius, scale_bits).to_double()};
    }
  }
  return Skips<double>(std::move(levels));
}

}  // namespace deep
