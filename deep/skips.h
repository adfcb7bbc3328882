// Steps skipped by bilinear approximation. While a pixel's difference δ from the reference is
// small beside the reference points, l perturbed steps from reference point m are one map,
// δ_{m+l} = A·δ_m + B·dc: each step δ' = 2·Z·δ + δ² + dc with its δ² dropped, which stays
// below double's rounding of the step as long as |δ_m| < R. A, B and R depend on the
// reference alone (and the largest dc of the view), so they are made once per view, for
// blocks of 2^j steps from m = 1 + k·2^j (j from kLowestLevel up), each level merged from
// the one below it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "deep/floatexp.h"
#include "deep/reference.h"
#include "explorer/interrupt.h"

namespace deep {

// A block of steps: δ ← A·δ + B·dc, valid while |δ|_1 < radius.
template <class T>
struct Skip {
  T aR = 0.0, aI = 0.0, bR = 0.0, bI = 0.0;
  T radius = 0.0;
};

// The relative size of a dropped δ² term beside the linear term it is dropped from.
constexpr double kSkipTolerance = 0x1p-53;

template <class T>
class Skips {
 public:
  static constexpr int kLowestLevel = 4;  // blocks of 16 steps and more
  using Level = std::vector<Skip<T>>;

  Skips() = default;
  explicit Skips(std::vector<Level> levels) : levels_(std::move(levels)) {}

  // The longest block of at most `most` steps from reference point m that is valid for a δ of
  // L1 norm `size`, and its length in `steps`; nullptr when there is none. Blocks start at
  // m ≡ 1 (mod 2^kLowestLevel), so most points need no lookup at all.
  const Skip<T>* longest(size_t m, const T& size, int32_t most, int32_t& steps) const {
    if (!starts_block(m) || most < (int32_t{1} << kLowestLevel)) return nullptr;
    const size_t k = m - 1;
    // The longest block that may start at m and fits the bound.
    int j = std::min(kLowestLevel + static_cast<int>(levels_.size()) - 1,
                     static_cast<int>(std::bit_width(static_cast<uint32_t>(most))) - 1);
    if (k != 0) j = std::min(j, std::countr_zero(k));
    for (; j >= kLowestLevel; --j) {
      const int32_t length = int32_t{1} << j;
      const Level& level = levels_[static_cast<size_t>(j - kLowestLevel)];
      const size_t index = k >> j;
      if (index >= level.size()) continue;
      if (size < level[index].radius) {
        steps = length;
        return &level[index];
      }
    }
    return nullptr;
  }

  // Whether some block starts at reference point m that is valid for a δ of L1 norm `size`:
  // the lowest level's, whose radius is the largest of those starting there.
  bool may_start(size_t m, const T& size) const {
    if (!starts_block(m)) return false;
    const size_t index = (m - 1) >> kLowestLevel;
    return index < levels_.front().size() && size < levels_.front()[index].radius;
  }

  // For reference points 0..points−1: the radius of the lowest-level block starting there, 0
  // where none does; for lanes that look at several points at once.
  std::vector<T> start_radii(size_t points) const {
    std::vector<T> radii(points, T(0.0));
    if (levels_.empty()) return radii;
    for (size_t k = 0; k < levels_.front().size(); ++k) {
      const size_t m = 1 + (k << kLowestLevel);
      if (m < points) radii[m] = levels_.front()[k].radius;
    }
    return radii;
  }

  const std::vector<Level>& levels() const { return levels_; }

 private:
  // Whether blocks may start at m: m ≡ 1 (mod 2^kLowestLevel), and there are blocks.
  bool starts_block(size_t m) const {
    return (m & ((size_t{1} << kLowestLevel) - 1)) == 1 && !levels_.empty();
  }

  std::vector<Level> levels_;  // levels_[j − kLowestLevel][k]: 2^j steps from 1 + k·2^j
};

// The blocks of `ref` for pixels whose |dc|_1 is at most dc_max, every block ending before the
// reference's last point; made on all usable CPUs, cut short (and so fewer) when `stop` is.
Skips<FloatExp> make_skips(const ReferenceOrbit& ref, const FloatExp& dc_max,
                           const explorer::Interrupt* stop = nullptr);

// The same blocks for doubles scaled by 2^scale_bits: A and B as they are (a block whose A or
// B lies beyond double's range is never taken), the radius scaled.
Skips<double> scaled_skips(const Skips<FloatExp>& skips, int scale_bits);

}  // namespace deep
