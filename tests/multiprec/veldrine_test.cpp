// VELDRINE as a whole program, under the headless front end.
#include <gtest/gtest.h>

#include "multiprec/fixed240_lanes.h"
#include "multiprec/veldrine.h"
#include "platform/testing/runner.h"
#include "tests/support/decode.h"
#include "tests/support/workers.h"

namespace {

using pc::testing::after_pixels;
using pc::testing::at_once;
using pc::testing::on_wait;
using pc::testing::Result;

Result veldrine(std::vector<std::string> args, pc::testing::Script script = {}) {
  return pc::testing::run_program(veldrine_run, "VELDRINE", args, script);
}

std::string tail_lines(const std::string& out, int n) {
  size_t pos = out.size();
  for (int i = 0; i <= n && pos != std::string::npos && pos > 0; ++i)
    pos = out.rfind('\n', pos - 1);
  return out.substr(pos == std::string::npos ? 0 : pos + 1);
}

TEST(Veldrine, EnterAtStartReportsTheCentre) {
  const Result r = veldrine({}, {.keys = {at_once({0, 1, 13})}});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.out.starts_with("\nThank you for using VELDRINE version 0.12"
                        "\nWritten by the Mandelbrot explorer developers"
                        "\nVELDRINE requires SuperVGA and files in SVGA256.BGI\n"
                        "\nusage:"
                        "\nVELDRINE max_iter x_center y_center x_delta y_delta maxx maxy"
                        "\nparameter  default   minimum   maximum"));
  EXPECT_NE(r.out.find("\nTry:VELDRINE 8640 -0.7835 0.1455 0.008 0.006 320 240 0.75\n"
                       "\nLast period found: 0\nCursor or Last point evaluated:\n"),
            std::string::npos);
  EXPECT_EQ(tail_lines(r.out, 2), "Cr:-0.75\nCi:0\n");
}

TEST(Veldrine, FailedGraphicsStartReportsZero) {
  const Result r = veldrine({}, {.no_display = true});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("Graphics error: "));
  EXPECT_EQ(tail_lines(r.out, 2), "Cr:0\nCi:0\n");
}

TEST(Veldrine, DeepCentreComesBackWithAllItsDigits) {
  const std::string re = "-1.768610493014677074503175653270226520239677907588665494812329";
  const std::string im = "0.001266276186213052172403736215267537020725681300413467283453";
  const Result r =
      veldrine({"64", re, im, "1e-55", "1e-55", "8", "6"}, {.keys = {at_once({0, 1, 13})}});
  EXPECT_EQ(tail_lines(r.out, 2), "Cr:" + re + "\nCi:" + im + "\n");
}

TEST(Veldrine, SmallCoordinateInExponentialForm) {
  // With zero half-sizes every pixel is the centre itself.
  const Result r = veldrine({"16", "0.00001", "-0.000012345", "0", "0", "8", "6"},
                            {.keys = {at_once({0, 1, 13})}});
  EXPECT_EQ(tail_lines(r.out, 2), "Cr:1e-05\nCi:-1.2345e-05\n");
}

TEST(Veldrine, RealAxisRowAndBottomRow) {
  const Result r = veldrine({"64"}, {.keys = {on_wait({27})}});
  // Row iy = 100 (screen row 99) has cI = 0 exactly.
  EXPECT_EQ(r.pixel(0, 99), 0);
  for (int x = 1; x <= 26; ++x) EXPECT_EQ(r.pixel(x, 99), 20) << x;
  EXPECT_EQ(r.pixel(267, 99), 8) << "its left neighbour lies in the main cardioid";
  for (int x = 268; x < 320; ++x) EXPECT_EQ(r.pixel(x, 99), 20) << x;
  EXPECT_EQ(r.pixel(266, 99), 235);
  // The bottom row (cI = -1.125) is drawn: escape colours, not the cleared screen.
  for (int x = 1; x < 320; x += 37) EXPECT_GE(r.pixel(x, 199), 20) << x;
}

TEST(Veldrine, OneRowPicture) {
  const Result r =
      veldrine({"32", "-0.75", "0.5", "1.5", "0.5", "10", "1"}, {.keys = {on_wait({0, 1, 13})}});
  // The only row is iy = 0 on screen row 0, cI = centerI - deltaI = 0: the real axis.
  EXPECT_EQ(r.pixel(0, 0), 0);
  EXPECT_EQ(r.pixel(4, 0), 218) << "-1.05 is in the period-2 disc";
  EXPECT_EQ(r.pixel(6, 0), 235) << "-0.45 is in the main cardioid";
  // curI = 1 / 2 - 2 = -2: the crossing is on row -1, which is iy = 1: cI = 1 * 1 / 1 + 0.
  EXPECT_EQ(tail_lines(r.out, 2), "Cr:-0.75\nCi:1\n");
}

TEST(Veldrine, EscapeDuringDrawingAndSaves) {
  const Result r = veldrine(
      {"32", "-0.75", "0", "1.5", "1.125", "16", "10"},
      {.keys = {after_pixels(2 + 2 * 21 + 1, {'g', 'p'}), after_pixels(2 + 2 * 30 + 1, {27})}});
  // Pixel 21 is column 5 of row iy = 1 (screen row 8), pixel 30 its column 14:
  // 3 * 14 / 16 - 2.25 and 2.25 * 1 / 10 - 1.125.
  EXPECT_EQ(tail_lines(r.out, 2), "Cr:0.375\nCi:-0.9\n");
  ASSERT_TRUE(r.files.count("VELDRINE.GIF"));
  ASSERT_TRUE(r.files.count("VELDRINE.PCX"));
  const auto gif = testsupport::decode_gif(r.files.at("VELDRINE.GIF"));
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.width, 16);
  EXPECT_EQ(gif.screen_width, 320);
  EXPECT_EQ(gif.at(5, 8), 15) << "the working dot is saved";
}

// The number of workers changes nothing that is seen: picture, saved file and report.
TEST(Veldrine, OneWorkerAndAllDrawTheSame) {
  const std::vector<std::string> args = {"256", "-0.7835", "0.1455", "0.008", "0.006", "64", "48"};
  Result results[2];
  for (int n = 0; n < 2; ++n) {
    const unsigned workers = n == 0 ? 1 : testsupport::all_workers();
    results[n] = testsupport::run_with_workers(workers, veldrine_run, "VELDRINE", args,
                                               {.keys = {on_wait({'g', 27})}});
    EXPECT_EQ(results[n].status, 1);
  }
  ASSERT_FALSE(results[0].screen.empty());
  EXPECT_EQ(results[0].screen, results[1].screen);
  EXPECT_EQ(results[0].files, results[1].files);
  EXPECT_EQ(results[0].out, results[1].out);
}

// Eight orbits a worker in the AVX-512 lanes draw what one orbit at a time draws: pictures and
// reports of views with escapes, cycles found at checkpoints, the iteration limit, the
// imaginary axis (c with a zero real part) and the real axis, and 240-bit depth.
TEST(Veldrine, EightLanesDrawWhatOneOrbitAtATimeDraws) {
  if (!fixed240::lanes::Available()) GTEST_SKIP() << "this CPU has no AVX-512 IFMA";
  const std::vector<std::vector<std::string>> views = {
      {"256", "-0.7835", "0.1455", "0.008", "0.006", "64", "48"},
      {"3000", "0", "0.75", "0.5", "0.375", "64", "48"},  // column 32 is the imaginary axis
      {"40", "-0.75", "0", "1.5", "1.125", "80", "60"},   // the real axis, the limit reached
      {"2000", "-0.74364388703715870475219150611477400000000000000001",
       "0.13182590420531197049313205638513900000000000000001", "1e-40", "7.5e-41", "48", "36"},
      {"20000", "-0.1528", "1.0397", "0.0004", "0.0003", "40", "30"},  // cycles of period 3..
  };
  for (const std::vector<std::string>& view : views) {
    SCOPED_TRACE(view[1] + " " + view[2] + " " + view[3]);
    Result results[2];
    for (int n = 0; n < 2; ++n)
      results[n] = pc::testing::run(
          [&] {
            fixed240::lanes::TurnOff(n == 0);
            return pc::testing::call_program(veldrine_run, "VELDRINE", view);
          },
          {.keys = {on_wait({27})}});
    ASSERT_FALSE(results[0].screen.empty());
    EXPECT_EQ(results[0].screen, results[1].screen);
    EXPECT_EQ(results[0].out, results[1].out);
  }
}

// A stop reaches eight orbits in the lanes between their checkpoints: they return within a few
// thousand steps although the next checkpoint is 60 000 steps away, each orbit where the same
// number of its own steps takes it.
TEST(Veldrine, LanesSeeAStopBetweenCheckpoints) {
  if (!fixed240::lanes::Available()) GTEST_SKIP() << "this CPU has no AVX-512 IFMA";
  struct Stopped final : explorer::Interrupt {
    Stopped() { raised_.store(true); }
    bool hold() const override { return true; }
  } stop;
  using explorer::VeldrineVariant;
  const explorer::Constants<mfloat> k = VeldrineVariant::constants();
  constexpr int kLanes = fixed240::lanes::kLanes;
  constexpr int32_t kStart = 1000;
  explorer::Orbit<mfloat> orbits[kLanes], alone[kLanes];
  explorer::Orbit<mfloat>* lanes[kLanes];
  for (int n = 0; n < kLanes; ++n) {
    explorer::Orbit<mfloat>& o = orbits[n];
    o.cR = VeldrineVariant::parse_real("0.25000000000001");
    o.cI = VeldrineVariant::parse_real(("1e-" + std::to_string(20 + n)).c_str());
    o.zR = o.cR, o.zI = o.cI, o.absz = o.lastzR = o.lastzI = k.ZERO;
    o.i = kStart, o.period = 0;
    o.compare = o.next_compare = 60000;
    alone[n] = o;
    lanes[n] = &o;
  }
  EXPECT_EQ(explorer::run_orbit_lanes(kLanes, lanes, INT32_MAX, k, &stop), 0u);
  for (int n = 0; n < kLanes; ++n) {
    SCOPED_TRACE(n);
    const explorer::Orbit<mfloat>& o = orbits[n];
    EXPECT_GT(o.i, kStart);
    EXPECT_LE(o.i, kStart + 4096);
    EXPECT_EQ(o.next_compare, 60000 - (o.i - kStart));
    for (int32_t step = kStart; step < o.i; ++step)
      ASSERT_TRUE(explorer::step_orbit(alone[n], INT32_MAX, k, nullptr));
    EXPECT_TRUE(o.zR == alone[n].zR && o.zI == alone[n].zI && o.absz == alone[n].absz);
  }
}

// VELDRINE computes at its own 240 bits: the default precision of new numbers, which the
// number type's setter changes, changes nothing of the picture or the report.
TEST(Veldrine, DefaultPrecisionOfNewNumbersChangesNothing) {
  const std::vector<std::string> args = {"256",
                                         "-0.74364388703715870475219150611477",
                                         "0.13182590420531197049313205638513",
                                         "1e-25",
                                         "7.5e-26",
                                         "48",
                                         "36"};
  const pc::testing::Script script = {.keys = {on_wait({27})}};
  const Result usual = veldrine(args, script);
  const Result narrow = pc::testing::run(
      [&] {
        SETMANTISSAWORDS(1);
        return pc::testing::call_program(veldrine_run, "VELDRINE", args);
      },
      script);
  ASSERT_FALSE(usual.screen.empty());
  EXPECT_EQ(narrow.screen, usual.screen);
  EXPECT_EQ(narrow.out, usual.out);
}

}  // namespace
