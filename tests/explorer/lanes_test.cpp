// Orbits run side by side, as the workers run them, against a plain loop written out step by
// step: the same counts and periods for every point, whatever the number of lanes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "explorer/classify.h"
#include "explorer/morvante.h"

namespace {

// The most orbits a worker runs side by side.
constexpr int kMaxLanes = 2;

using explorer::Classification;
using explorer::MorvanteVariant;
using explorer::Orbit;

// The general path as a plain loop: the step with its two multiplications by TWO, the
// checkpoints after 1, 3, 6, 10, ... counted steps, and the identification steps uncounted.
Classification plain_general_path(long double cR, long double cI, int32_t max_iter) {
  const long double TWO = 2, FOUR = 4, eps1 = 0x1p-60L, eps = 0x1p-30L;
  long double zR = 0, zI = 0, absz = 0, lastzR = 0, lastzI = 0;
  int32_t i = 0, compare = 1, next_compare = 1, period = 0;
  auto step = [&] {
    const long double tmp = zI * zI;
    zI = TWO * zR * zI + cI;
    absz = zR * zR + tmp;
    zR = absz - TWO * tmp + cR;
  };
  while (i < max_iter && absz < FOUR && period == 0) {
    step();
    if (--next_compare == 0) {
      if (std::fabs(zR - lastzR) < eps1 && std::fabs(zI - lastzI) < eps1) {
        for (int32_t j = 0; j < compare && absz < FOUR && period == 0;) {
          step();
          ++j;
          if (std::fabs(zR - lastzR) < eps && std::fabs(zI - lastzI) < eps) period = j;
        }
      }
      ++compare;
      next_compare = compare;
      lastzR = zR;
      lastzI = zI;
    }
    ++i;
  }
  return {period, i};
}

struct Point {
  long double cR, cI;
};

// Points near the boundary that the closed forms leave to the general path: escaping after
// a few or many steps, settling into cycles of many periods, or running out of iterations.
std::vector<Point> general_path_points(int32_t max_iter) {
  struct Grid {
    long double r0, i0, step;
  };
  const auto k = MorvanteVariant::constants();
  std::vector<Point> points;
  for (const Grid& g : {Grid{-0.80L, 0.10L, 0.0013L}, Grid{-1.76L, 0.01L, 0.0007L},
                        Grid{0.26L, 0.0L, 0.0011L}, Grid{-0.16L, 1.02L, 0.0009L},
                        Grid{-1.2561L, 0.3820L, 0.00007L}, Grid{-0.7435L, 0.1314L, 0.00003L}}) {
    for (int n = 0; n < 100; ++n) {
      const long double cR = g.r0 + (n % 10) * g.step, cI = g.i0 + (n / 10) * g.step;
      Classification out;
      Orbit<long double> o;
      if (!explorer::classify_start<MorvanteVariant>(cR, cI, max_iter, k, nullptr, out, o))
        points.push_back({cR, cI});
    }
  }
  return points;
}

// Runs `points` through `lanes` lanes the way a worker does: a lane is refilled with the
// next point as soon as its point ends, and the last ones run with fewer lanes.
std::vector<Classification> run_in_lanes(int lanes, const std::vector<Point>& points,
                                         int32_t max_iter) {
  const auto k = MorvanteVariant::constants();
  std::vector<Classification> results(points.size());
  Orbit<long double> orbit[kMaxLanes];
  Orbit<long double>* orbits[kMaxLanes];
  size_t which[kMaxLanes];
  for (int n = 0; n < kMaxLanes; ++n) orbits[n] = &orbit[n];
  size_t next = 0;
  int busy = 0;
  for (;;) {
    for (; busy < lanes && next < points.size(); ++next) {
      Classification out;
      explorer::classify_start<MorvanteVariant>(points[next].cR, points[next].cI, max_iter, k,
                                                nullptr, out, orbit[busy]);
      which[busy++] = next;
    }
    if (busy == 0) return results;
    const unsigned ended = explorer::run_orbits<kMaxLanes>(busy, orbits, max_iter, k, nullptr);
    EXPECT_NE(ended, 0u);
    int kept = 0;
    for (int n = 0; n < busy; ++n) {
      if (ended & (1u << n)) {
        results[which[n]] = {orbit[n].period, orbit[n].i};
      } else {
        orbit[kept] = orbit[n];
        which[kept++] = which[n];
      }
    }
    busy = kept;
  }
}

TEST(Lanes, EveryLaneCountGivesWhatAPlainLoopGives) {
  for (int32_t max_iter : {1, 2, 7, 300, 5000, 50000}) {
    const std::vector<Point> points = general_path_points(max_iter);
    ASSERT_GT(points.size(), 300u);
    std::vector<Classification> plain;
    int periodic = 0;
    for (const Point& p : points) {
      plain.push_back(plain_general_path(p.cR, p.cI, max_iter));
      periodic += plain.back().period != 0;
    }
    if (max_iter >= 5000) {
      EXPECT_GT(periodic, 50) << "cycles are found and identified";
    }
    for (int lanes = 1; lanes <= kMaxLanes; ++lanes) {
      SCOPED_TRACE(testing::Message() << "max_iter " << max_iter << ", " << lanes << " lanes");
      const std::vector<Classification> got = run_in_lanes(lanes, points, max_iter);
      for (size_t n = 0; n < points.size(); ++n) {
        ASSERT_EQ(got[n].period, plain[n].period) << points[n].cR << "," << points[n].cI;
        ASSERT_EQ(got[n].i, plain[n].i) << points[n].cR << "," << points[n].cI;
      }
    }
    for (size_t n = 0; n < points.size(); ++n) {
      const Classification alone = explorer::classify<MorvanteVariant>(
          points[n].cR, points[n].cI, max_iter, MorvanteVariant::constants());
      ASSERT_EQ(alone.period, plain[n].period);
      ASSERT_EQ(alone.i, plain[n].i);
    }
  }
}

// A cancel is seen at the next checkpoint by every lane, so no lane runs on to max_iter.
TEST(Lanes, CancelEndsEveryLane) {
  const auto k = MorvanteVariant::constants();
  explorer::StopFlag cancel;
  cancel.stop();
  for (int lanes = 1; lanes <= kMaxLanes; ++lanes) {
    Orbit<long double> orbit[kMaxLanes];
    Orbit<long double>* orbits[kMaxLanes];
    for (int n = 0; n < lanes; ++n) {
      Classification out;
      // In the set but outside the closed forms: only a cancel or max_iter ends it early.
      ASSERT_FALSE(explorer::classify_start<MorvanteVariant>(-0.1L + n * 1e-9L, 0.9L, 2000000000, k,
                                                             nullptr, out, orbit[n]));
      orbits[n] = &orbit[n];
    }
    EXPECT_EQ(explorer::run_orbits<kMaxLanes>(lanes, orbits, 2000000000, k, &cancel),
              (1u << lanes) - 1);
    for (int n = 0; n < lanes; ++n) EXPECT_LE(orbit[n].i, 1) << lanes << " lanes";
  }
}

}  // namespace
