// The blocks of skipped steps: what one block does against the steps it stands for, and which
// block a pixel takes.
#include <gtest/gtest.h>

#include <cmath>

#include "deep/bigfloat.h"
#include "deep/skips.h"

namespace {

using deep::FloatExp;
using deep::Skip;
using deep::Skips;

FloatExp norm1(const FloatExp& re, const FloatExp& im) {
  return fabs(re) + fabs(im);
}

deep::ReferenceOrbit reference(const char* cR, const char* cI, size_t points) {
  const bigfloat R = bigfloat::parse(cR, 448), I = bigfloat::parse(cI, 448);
  return deep::ReferenceOrbit(R.get_mpfr(), I.get_mpfr(), 448, points);
}

// Every block valid for a pixel's δ gives the δ the steps it skips give, one at a time, to
// within their rounding: a pixel 1e-100 from i, whose δ stays small for about 200 steps.
TEST(Skips, ABlockIsTheStepsItSkips) {
  const deep::ReferenceOrbit ref = reference("0", "1", 400);
  const FloatExp dcR = 0.3e-100, dcI = 0.7e-100;
  const Skips<FloatExp> skips = deep::make_skips(ref, norm1(dcR, dcI));
  ASSERT_FALSE(skips.levels().empty());
  // The pixel's δ_n step by step, δ_1 = dc, δ_{n+1} = (2·Z_n + δ_n)·δ_n + dc, until it leaves
  // the reference.
  std::vector<FloatExp> dR{0.0, dcR}, dI{0.0, dcI};
  for (size_t n = 1; n + 1 < ref.size() && norm1(dR[n], dI[n]) < 1.0; ++n) {
    const FloatExp tR = ldexp(ref.re_x(n), 1) + dR[n], tI = ldexp(ref.im_x(n), 1) + dI[n];
    dR.push_back(tR * dR[n] - tI * dI[n] + dcR);
    dI.push_back(tR * dI[n] + tI * dR[n] + dcI);
  }
  int checked = 0, longest = 0;
  for (size_t j = 0; j < skips.levels().size(); ++j) {
    const int length = 1 << (Skips<FloatExp>::kLowestLevel + static_cast<int>(j));
    for (size_t k = 0; k < skips.levels()[j].size(); ++k) {
      const size_t m = 1 + k * static_cast<size_t>(length);
      const Skip<FloatExp>& b = skips.levels()[j][k];
      if (!(norm1(dR[m], dI[m]) < b.radius)) continue;
      const size_t end = m + static_cast<size_t>(length);
      if (end >= dR.size()) continue;
      const FloatExp gotR = b.aR * dR[m] - b.aI * dI[m] + (b.bR * dcR - b.bI * dcI);
      const FloatExp gotI = b.aR * dI[m] + b.aI * dR[m] + (b.bR * dcI + b.bI * dcR);
      const FloatExp error = norm1(gotR - dR[end], gotI - dI[end]);
      SCOPED_TRACE(testing::Message() << "block of " << length << " from " << m);
      EXPECT_TRUE(error < norm1(dR[end], dI[end]) * (length * 0x1p-50));
      ++checked;
      longest = std::max(longest, length);
    }
  }
  EXPECT_GE(checked, 10);
  EXPECT_GE(longest, 64);
}

// No block reaches the last point of the reference, nor takes an orbit beyond the escape
// radius: at c = −2 the orbit stays on |z| = 2, where no step may be skipped.
TEST(Skips, NoBlockReachesTheEscape) {
  for (const char* cR : {"-2", "0.26", "-0.75"}) {
    SCOPED_TRACE(cR);
    const deep::ReferenceOrbit ref = reference(cR, "0", 5000);
    const Skips<FloatExp> skips = deep::make_skips(ref, 1e-30);
    for (size_t j = 0; j < skips.levels().size(); ++j) {
      const size_t length = size_t{1} << (Skips<FloatExp>::kLowestLevel + j);
      const std::vector<Skip<FloatExp>>& level = skips.levels()[j];
      EXPECT_LE(level.size() * length + 1, ref.size() - 2);
      if (std::string(cR) == "-2") {
        for (const Skip<FloatExp>& b : level) EXPECT_TRUE(b.radius.is_zero());
      }
    }
  }
}

// The block a pixel takes: the longest that starts at its reference point, is valid for its δ
// and ends at or before the bound (its next checkpoint, or max_iter).
TEST(Skips, TheLongestValidBlockWithinTheBound) {
  // Blocks of 16 to 512 steps, each valid below 1, but the one of 512 from 1 below 0.25
  // only, and no block of 256 from 257.
  std::vector<Skips<double>::Level> levels;
  for (int j = 4; j <= 9; ++j) levels.emplace_back(size_t{4096} >> j, Skip<double>{.radius = 1});
  levels[9 - 4][0].radius = 0.25;
  levels[8 - 4][1].radius = 0;
  const Skips<double> skips(std::move(levels));
  struct Case {
    size_t m;
    double size;
    int32_t most;
    int32_t steps;  // 0: none
  };
  const Case cases[] = {
      {1, 0.1, 100000, 512},   {1, 0.5, 100000, 256},   // the long one not valid for δ
      {1, 0.1, 511, 256},      {1, 0.1, 512, 512},      // the bound: a block may end on it
      {1, 0.1, 15, 0},         {1, 2.0, 100000, 0},     // too short a bound; δ too large
      {17, 0.1, 100000, 16},   {33, 0.1, 100000, 32},   // the block starting there
      {257, 0.1, 100000, 128},                          // the 256 from 257 not valid
      {2, 0.1, 100000, 0},     {0, 0.1, 100000, 0},     // no block starts there
      {4081, 0.1, 100000, 16}, {4097, 0.1, 100000, 0},  // the last block; beyond it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "m " << c.m << " size " << c.size << " most " << c.most);
    int32_t steps = 0;
    const Skip<double>* b = skips.longest(c.m, c.size, c.most, steps);
    EXPECT_EQ(b == nullptr ? 0 : steps, c.steps);
  }
}

}  // namespace
