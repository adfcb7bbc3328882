/*
 * Checks the engine's numeric rules against values worked out by hand, and its faster ways of
 * running an orbit against plain stepping. Points go through classify, which answers with a period
 * (0 for none) and an iteration count i. The pair and cycle tests take Orbit states apart from it,
 * advance copies by different routes and require the same period and i from each. The later tests
 * cover what surrounds that result: colours, command-line settings, number text and the screen
 * mode for a picture size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "explorer/engine.h"
#include "explorer/morvante.h"
#include "platform/screen.h"

namespace {

using explorer::Classification;
using explorer::MorvanteVariant;

Classification classify(long double cR, long double cI, int32_t max_iter = 16384) {
  return explorer::classify<MorvanteVariant>(cR, cI, max_iter, MorvanteVariant::constants());
}

TEST(Sqrts, PrincipalRoot) {
  struct Case {
    long double cR, cI, sR, sI;
  };
  // All the roots are exact, so plain equality holds: (1 − 2i)^2 = 1 − 4 − 4i = −3 − 4i. The row
  // with −0.0 wants +2i, where the C library's csqrt would follow the sign of the zero and give
  // −2i.
  for (const Case& c : {Case{0, 0, 0, 0},
                        {4, 0, 2, 0},
                        {-4, 0, 0, 2},
                        {-4, -0.0L, 0, 2},
                        {0, -2, 1, -1},
                        {-3, -4, 1, -2}}) {
    SCOPED_TRACE(testing::Message() << c.cR << "," << c.cI);
    // 99 is no row's answer, so an output left unwritten fails.
    long double sR = 99, sI = 99;
    explorer::sqrts(c.cR, c.cI, &sR, &sI);
    EXPECT_EQ(sR, c.sR);
    EXPECT_EQ(sI, c.sI);
  }
}

TEST(Classify, ClosedFormComponentsAndEscapes) {
  struct Case {
    long double cR, cI;
    int32_t period, i;
  };
  // The edge rows sit where a multiplier has size exactly 1: 1 − sqrt(1 − 4c) is 1 at c = 0.25 and
  // −1 at −0.75, and 4(c + 1) is −1 at −1.25. They count as inside, so a strict comparison would
  // fail here.
  const Case cases[] = {
      {0, 0, 1, 0},         // main cardioid
      {0.25L, 0, 1, 0},     // cusp: test value exactly 1
      {-0.75L, 0, 1, 0},    // cardioid test exactly 1, before the disc
      {-1, 0, 2, 0},        // period-2 disc
      {-1.25L, 0, 2, 0},    // disc test exactly 1
      {-1.7549L, 0, 3, 0},  // real period-3 component
      {-0.1226L, 0.7449L, 3, 0},
      {-0.1226L, -0.7449L, 3, 0},
      {1, 0, 0, 3},     // general path: |z|^2 = 4 before the third step
      {-2, 0, 0, 2},    // real-axis path: 0, -2, 2
      {0.3L, 0, 0, 0},  // real, outside -2..0.25: general path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cR << "," << c.cI);
    const Classification got = classify(c.cR, c.cI);
    EXPECT_EQ(got.period, c.period);
    // An i of 0 in a period-0 row means that the count is not checked, as for c = 0.3.
    if (c.period == 0 && c.i != 0) {
      EXPECT_EQ(got.i, c.i);
    }
  }
}

TEST(Classify, CycleDetectionFindsPeriodsBeyondTheClosedForms) {
  // Inside a period-4 bulb and in the period-5 bulb at the top of the cardioid.
  EXPECT_EQ(classify(-1.3107026413L, 0.0001L).period, 4);
  EXPECT_EQ(classify(0.2822713908L, 0.5300606175L).period, 4);
  EXPECT_EQ(classify(-0.5043401754L, 0.5627657615L).period, 5);
}

// A period equal to max_iter is a marker, not a cycle length: this orbit neither escapes nor
// settles. It follows the limit passed in, hence 16384 and then 1000.
TEST(Classify, ChaoticRealPointCarriesTheMarker) {
  EXPECT_EQ(classify(-1.9L, 0).period, 16384);
  EXPECT_EQ(classify(-1.9L, 0, 1000).period, 1000);
}

// With a limit of one step these points off the real axis report period 0 and i = 1, without the
// max_iter marker, whether or not c itself lies beyond |z| = 2.
TEST(Classify, OneIterationLimit) {
  for (long double cR : {1.0L, 0.5L, -1.9L, 2.0L}) {
    const Classification c = classify(cR, 0.1L, 1);
    EXPECT_EQ(c.period, 0);
    EXPECT_EQ(c.i, 1);
  }
}

TEST(Classify, CancelledPixelEndsAtACheckpoint) {
  explorer::StopFlag cancel;
  cancel.stop();
  // Here |c|^2 = 0.82 and the next point, −0.9 + 0.72i, is still within |z| = 2, so the orbit
  // cannot have escaped by i = 1. Stopping that early comes from the flag.
  const Classification c = explorer::classify<MorvanteVariant>(
      -0.1L, 0.9L, 2000000000, MorvanteVariant::constants(), &cancel);
  EXPECT_LE(c.i, 1);
}

// Two orbits run side by side until one ends, the other resumed alone, give exactly what each
// gives alone: over grids of points near the boundary, with several iteration limits.
TEST(Classify, PairedOrbitsMatchSingleOrbits) {
  const auto k = MorvanteVariant::constants();
  struct Grid {
    long double r0, i0, step;
  };
  int compared = 0;
  for (const Grid& g : {Grid{-0.80L, 0.10L, 0.0013L}, Grid{-1.76L, 0.01L, 0.0007L},
                        Grid{0.26L, 0.0L, 0.0011L}, Grid{-0.16L, 1.02L, 0.0009L}}) {
    for (int32_t max_iter : {1, 7, 300, 5000}) {
      std::vector<explorer::Orbit<long double>> orbits;
      std::vector<Classification> alone;
      for (int n = 0; n < 60; ++n) {
        // Ten columns by six rows: n = 37 is column 7, row 3, which in the first grid is c =
        // −0.7909 + 0.1039i.
        const long double cR = g.r0 + (n % 10) * g.step, cI = g.i0 + (n / 10) * g.step;
        Classification out;
        explorer::Orbit<long double> o;
        // True means that the point was settled without an orbit to run, so it is left out. Both
        // vectors grow together below, which keeps orbits[a] and alone[a] the same point.
        if (explorer::classify_start<MorvanteVariant>(cR, cI, max_iter, k, nullptr, out, o))
          continue;
        orbits.push_back(o);
        alone.push_back(classify(cR, cI, max_iter));
      }
      for (size_t a = 0; a + 1 < orbits.size(); a += 2) {
        explorer::Orbit<long double> x = orbits[a], y = orbits[a + 1];
        // The result is a bit mask: 1 if x ended, 2 if y ended, 3 for both. An orbit whose bit is
        // clear holds a state midway and is resumed from there.
        const int ended = explorer::run_orbit_pair(x, y, max_iter, k, nullptr);
        ASSERT_NE(ended, 0);
        if (!(ended & 1)) explorer::run_orbit(x, max_iter, k, nullptr);
        if (!(ended & 2)) explorer::run_orbit(y, max_iter, k, nullptr);
        EXPECT_EQ(x.period, alone[a].period);
        EXPECT_EQ(x.i, alone[a].i);
        EXPECT_EQ(y.period, alone[a + 1].period);
        EXPECT_EQ(y.i, alone[a + 1].i);
        compared += 2;
      }
    }
  }
  // At most 4 grids × 4 limits × 60 points = 960 orbits can be compared; the floor keeps the test
  // from passing with most of them settled beforehand.
  EXPECT_GT(compared, 500);
}

// An orbit that has come back to itself bit for bit, finished from its cycle (taken at its
// least length or a multiple of it), ends exactly as it ends stepped on: found, or out of
// iterations first. With an eps1 of the least long double, only an exact return counts at a
// checkpoint.
TEST(Classify, OrbitFinishedOnItsCycleEndsAsSteppedOn) {
  auto exact = MorvanteVariant::constants();
  exact.eps1 = std::numeric_limits<long double>::denorm_min();
  struct Case {
    long double cR, cI;
  };
  int found = 0, ran_out = 0;
  for (const auto& k : {MorvanteVariant::constants(), exact}) {
    for (const Case& c :
         {Case{-0.1L, 0.1L}, Case{-1.3107026413L, 0.0001L}, Case{0.2822713908L, 0.5300606175L},
          Case{-0.5043401754L, 0.5627657615L}, Case{-0.7454L, 0.1130L}, Case{-1.7548776L, 0.0L}}) {
      // Stepped on until its point equals one of the last 64 points.
      explorer::Orbit<long double> o{{0, 0, 1, 1}, c.cR, c.cI, 0, 0, 0, 0, 0};
      std::vector<std::pair<long double, long double>> seen;
      int32_t q = 0;
      while (q == 0 && explorer::step_orbit(o, 1 << 30, k, nullptr)) {
        // The search goes from the newest point back and stops at the first match, so q is the
        // least cycle length: a match with the fourth last point, and none nearer, gives 4. The
        // current point is stored after the search, or it would match itself at once.
        for (size_t back = 1; back <= std::min<size_t>(seen.size(), 64) && q == 0; ++back)
          if (seen[seen.size() - back] == std::pair(o.zR, o.zI)) q = static_cast<int32_t>(back);
        seen.emplace_back(o.zR, o.zI);
      }
      if (q == 0) continue;  // the checkpoints found the cycle first
      SCOPED_TRACE(testing::Message() << c.cR << "," << c.cI << " eps1 " << k.eps1 << " q " << q);
      // Limits are counted from where the orbit stands. The small ones can run out before a
      // checkpoint sees the cycle, the large ones leave time to find it.
      for (const int32_t more : {1, 2, 5, 40, 1000, 100000}) {
        const int32_t max_iter = o.i + more;
        explorer::Orbit<long double> stepped = o;
        explorer::run_orbit(stepped, max_iter, k, nullptr);
        // Three turns also bring the orbit back to the same point, yet the period reported must
        // not change with the length given.
        for (const int32_t length : {q, 3 * q}) {
          explorer::Orbit<long double> cycled = o;
          ASSERT_TRUE(explorer::run_orbit_on_cycle(cycled, length, max_iter, k, nullptr));
          EXPECT_EQ(cycled.period, stepped.period) << "max_iter " << max_iter << ", " << length;
          EXPECT_EQ(cycled.i, stepped.i) << "max_iter " << max_iter << ", " << length;
        }
        ++(stepped.period != 0 ? found : ran_out);
      }
    }
  }
  // Both endings must have occurred often enough, or one side of the comparison would go untested.
  EXPECT_GT(found, 10);
  EXPECT_GT(ran_out, 10);
  // Orbits that do not come back after 10 steps: one near the boundary, one that escapes.
  for (const Case& c : {Case{-0.1L, 0.7L}, Case{1, 0}}) {
    explorer::Orbit<long double> o{{0, 0, 1, 1}, c.cR, c.cI, 0, 0, 0, 0, 0};
    EXPECT_FALSE(explorer::run_orbit_on_cycle(o, 10, 1 << 30, exact, nullptr));
    // A refusal leaves the count where it was, so the orbit can still be stepped from its start.
    EXPECT_EQ(o.i, 0);
  }
}

TEST(ColorRule, PeriodColours) {
  // These follow (17·(p − 1) mod 108 + 20) xor 255. For p = 8, 119 mod 108 = 11, then 31 xor 255 =
  // 224, which is why the fall by 17 breaks after p = 7.
  const int expected[] = {235, 218, 201, 184, 167, 150, 133, 224, 207, 190, 173, 156};
  for (int p = 1; p <= 12; ++p) EXPECT_EQ(explorer::period_color(p), expected[p - 1]) << p;
  EXPECT_EQ(explorer::period_color(16384), 148);
  // 17 * period wraps around in 32 bits to -894967313; its remainder -41 gives -21 ^ 255.
  EXPECT_EQ(explorer::period_color(200000000), -236);
  EXPECT_EQ(explorer::period_color(200000000) & 0xFF, 20) << "what the plotter shows";
}

TEST(ColorRule, EscapeColoursFollowTheLeftNeighbour) {
  struct Case {
    int32_t i;
    int ix;
    int32_t last_i;
    int color;
  };
  // Column 0 gives 0. Elsewhere a count at least 2 below the left neighbour's gives 8 (5 after 7),
  // at least 2 above gives 7 (5 after 3), and a difference of 0 or 1 gives i mod 108 + 20, so 5
  // after 6 is 25.
  for (const Case& c : {Case{5, 0, 0, 0},
                        {5, 0, 100, 0},
                        {5, 3, 7, 8},
                        {5, 3, 6, 25},
                        {5, 3, 4, 25},
                        {5, 3, 3, 7},
                        {200, 1, 200, 200 % 108 + 20},
                        {3, 1, 16384, 8},
                        {16383, 1, 16384, 16383 % 108 + 20}}) {
    int32_t last_i = c.last_i;
    EXPECT_EQ(explorer::escape_color(c.i, c.ix, last_i), c.color)
        << c.i << " " << c.ix << " " << c.last_i;
    // The count is handed on even from column 0, so a row has to be coloured from left to right.
    EXPECT_EQ(last_i, c.i);
  }
}

TEST(Settings, DefaultsAndClamps) {
  struct Case {
    std::vector<std::string> args;
    int32_t max_iter;
    int16_t maxx, maxy;
    float scales;
  };
  // Sizes are narrowed to 16 bits before they are clamped: 65856 − 65536 = 320, not the 1024 that
  // 2000 gets. Negative sizes become 32 and 24, while 0 and 10 stay as given. The scale is held to
  // 0..1.
  const Case cases[] = {
      {{}, 16384, 320, 200, 0.75f},
      {{"0"}, 1, 320, 200, 0.75f},
      {{"-7"}, 1, 320, 200, 0.75f},
      {{"abc"}, 1, 320, 200, 0.75f},
      {{"99999999999"}, 2147483647, 320, 200, 0.75f},
      {{"12x"}, 12, 320, 200, 0.75f},
      {{"1", "0", "0", "1", "1", "2000", "1000"}, 1, 1024, 768, 0.75f},
      {{"1", "0", "0", "1", "1", "-5", "-5"}, 1, 32, 24, 0.75f},
      {{"1", "0", "0", "1", "1", "65856", "65736"}, 1, 320, 200, 0.75f},  // narrowed to 16 bits
      {{"1", "0", "0", "1", "1", "40000", "0"}, 1, 32, 0, 0.75f},         // -25536 is negative
      {{"1", "0", "0", "1", "1", "x", "0"}, 1, 0, 0, 0.75f},
      {{"1", "0", "0", "1", "1", "10", "10", "-1"}, 1, 10, 10, 0.0f},
      {{"1", "0", "0", "1", "1", "10", "10", "7"}, 1, 10, 10, 1.0f},
      {{"1", "0", "0", "1", "1", "10", "10", "0.3"}, 1, 10, 10, static_cast<float>(0.3)},
  };
  for (const Case& c : cases) {
    // The strings must all be in place before their pointers are taken, since growth of the vector
    // could move them. No null pointer ends argv, so the count passed is its sole end.
    std::vector<std::string> storage{"MORVANTE"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    const auto s =
        explorer::parse_settings<MorvanteVariant>(static_cast<int>(argv.size()), argv.data());
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(s.max_iter, c.max_iter);
    EXPECT_EQ(s.maxx, c.maxx);
    EXPECT_EQ(s.maxy, c.maxy);
    EXPECT_EQ(s.scales, c.scales);
  }
}

TEST(Settings, RealNumberText) {
  struct Case {
    const char* text;
    long double value;
  };
  // The longest decimal prefix counts and the rest is ignored: "2E2x" is 200, "1e" is 1, and
  // "0x10" stops at the x with 0. Where long double is wider than double, the 0.1L row fails if
  // the text is read through a double.
  for (const Case& c : {Case{"-0.75", -0.75L},
                        {"  +1.5e-3", 1.5e-3L},
                        {"2E2x", 200},
                        {".5", 0.5L},
                        {"abc", 0},
                        {"-", 0},
                        {"", 0},
                        {"0x10", 0},
                        {"inf", 0},
                        {"nan", 0},
                        {"1e", 1},
                        {"0.1", 0.1L}}) {
    EXPECT_EQ(explorer::parse_long_double(c.text), c.value) << c.text;
  }
}

TEST(Detect, ModeForPicture) {
  struct Case {
    int16_t maxx, maxy;
    int mode;
  };
  // The first mode that holds both width and height wins, so one pixel too many in either
  // direction moves up: 640 by 401 needs mode 2, and 641 by 10 needs mode 3 for its width alone.
  for (const Case& c : {Case{320, 200, 0},
                        {0, 0, 0},
                        {321, 200, 1},
                        {320, 201, 1},
                        {640, 400, 1},
                        {640, 401, 2},
                        {640, 480, 2},
                        {641, 10, 3},
                        {800, 600, 3},
                        {800, 601, 4},
                        {1024, 768, 4}}) {
    EXPECT_EQ(explorer::mode_for_picture(c.maxx, c.maxy), c.mode) << c.maxx << "x" << c.maxy;
    const auto size = explorer::screen_for_picture(c.maxx, c.maxy);
    EXPECT_EQ(size.width, pc::mode_size(c.mode).width);
    EXPECT_EQ(size.height, pc::mode_size(c.mode).height);
  }
}

}  // namespace
