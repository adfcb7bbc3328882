// PELSKARO as a whole program, under the headless front end.
#include <gtest/gtest.h>

#include "period4/pelskaro.h"
#include "platform/testing/runner.h"
#include "tests/support/workers.h"

namespace {

using pc::testing::after_pixels;
using pc::testing::at_once;
using pc::testing::on_wait;
using pc::testing::Result;
using pc::testing::Tone;

Result pelskaro(std::vector<std::string> args, pc::testing::Script script = {}) {
  return pc::testing::run_program(pelskaro_run, "PELSKARO", args, script);
}

TEST(Pelskaro, TryViewShowsThePeriodFourComponent) {
  const Result r =
      pelskaro({"128", "-0.1565201668", "1.0322471089", "0.032", "0.024", "320", "240", "0.75"},
               {.keys = {on_wait({27})}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.mode, 1);
  EXPECT_EQ(r.pixel(160, 119), 184);
  EXPECT_NE(r.out.find("\nLast period found: 4\n"), std::string::npos);
  EXPECT_TRUE(r.out.starts_with("\nThank you for using PELSKARO version 0.13"));
  EXPECT_NE(r.out.find("\nPELSKARO requires SuperVGA and files in SVGA256.BGI\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("\nTry:PELSKARO 128 -0.1565201668 1.0322471089 0.032 0.024 320 240 0.75\n"),
            std::string::npos);
}

TEST(Pelskaro, DefaultViewDrawsThreeBulbsInPeriodFourColour) {
  const Result r = pelskaro({"64"}, {.keys = {on_wait({27})}});
  // Screen pixel of a point: x = (cR + 2.25) * 320 / 3, y = 198 - (cI + 1.125) * 200 / 2.25.
  auto at = [&](double cR, double cI) {
    const int x = static_cast<int>((cR + 2.25) * 320 / 3 + 0.5);
    const int y = static_cast<int>(198 - (cI + 1.125) * 200 / 2.25 + 0.5);
    return r.pixel(x, y);
  };
  EXPECT_EQ(at(0.2822713908, 0.5300606175), 184);
  EXPECT_EQ(at(0.2822713908, -0.5300606175), 184);
  EXPECT_EQ(at(-1.3107026413, 0.0), 184) << "on the real-axis row too";
  EXPECT_EQ(r.pixel(static_cast<int>((-1.3107026413 + 2.25) * 320 / 3), 98), 184);
  EXPECT_EQ(at(-1.0, 0.0), 218) << "the disc stays period 2";
}

TEST(Pelskaro, SaveKeysOnlyPlayTones) {
  const Result r = pelskaro({"16", "-0.75", "0", "1.5", "1.125", "16", "10"},
                            {.keys = {at_once({'g', 'p'}), on_wait({27})}});
  const std::vector<Tone> four = {{1000, 200}, {1400, 100}, {1400, 100}, {1000, 200}};
  std::vector<Tone> want = four;
  want.insert(want.end(), four.begin(), four.end());
  want.insert(want.end(), {{700, 100}, {1400, 100}, {1000, 200}});
  EXPECT_EQ(r.tones, want);
  EXPECT_TRUE(r.files.empty());
}

// PELSKARO's classification with a complex division by zero at one point: the real part of
// column 2 of a 4-column picture of the default view.
struct FailingVariant : explorer::PelskaroVariant {
  static bool extra_interior(const Real& cR, const Real& cI, int32_t& period) {
    if (cR == (2 * (2 * 1.5L)) / 4 + (-0.75L - 1.5L)) Complex(1, 0) / Complex(0, 0);
    return PelskaroVariant::extra_interior(cR, cI, period);
  }
};

int failing_run(int argc, char** argv) {
  return explorer::Explorer<FailingVariant>::run(argc, argv);
}

TEST(Pelskaro, ComplexErrorAheadOfTheScanEndsWhenTheScanGetsThere) {
  // Workers reach the failing pixel long before the scan does; the program still draws every
  // pixel before it and then ends with the handler's message, without the exit report.
  const Result r = pc::testing::run_program(failing_run, "PELSKARO",
                                            {"64", "-0.75", "0", "1.5", "1.125", "4", "3"},
                                            {.keys = {on_wait({27})}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\aERROR in complex object: DIVIDE BY ZERO\n\n");
  EXPECT_NE(r.pixel(0, 1), 15);
  EXPECT_NE(r.pixel(1, 1), 15);
  EXPECT_EQ(r.pixel(2, 1), 15) << "the failing pixel shows its working dot";
  EXPECT_EQ(r.pixel(3, 1), 0);
  EXPECT_TRUE(r.tones.empty());
}

// The number of workers changes nothing that is seen: picture, tones and report.
TEST(Pelskaro, OneWorkerAndAllDrawTheSame) {
  const std::vector<std::string> args = {"128",   "-0.1565201668", "1.0322471089", "0.032",
                                         "0.024", "320",           "240",          "0.75"};
  Result results[2];
  for (int n = 0; n < 2; ++n) {
    const unsigned workers = n == 0 ? 1 : testsupport::all_workers();
    results[n] = testsupport::run_with_workers(workers, pelskaro_run, "PELSKARO", args,
                                               {.keys = {on_wait({27})}});
    EXPECT_EQ(results[n].status, 1);
  }
  ASSERT_FALSE(results[0].screen.empty());
  EXPECT_EQ(results[0].screen, results[1].screen);
  EXPECT_EQ(results[0].out, results[1].out);
  EXPECT_EQ(results[0].tones, results[1].tones);
}

}  // namespace
