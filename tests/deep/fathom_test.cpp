// FATHOM as a whole program, under the headless front end: its report, its saves, the views it
// zooms to and prints, and the end of its depth.
#include <gtest/gtest.h>

#include <sstream>

#include "deep/fathom.h"
#include "platform/testing/runner.h"
#include "tests/deep/agreement.h"
#include "tests/support/views.h"
#include "tests/support/workers.h"

namespace {

using pc::testing::mouse_on_wait;
using pc::testing::on_wait;
using pc::testing::Result;
using pc::testing::Script;
using pc::testing::wheel_up;

constexpr int kEsc = 27, kEnter = 13;

Result fathom(const std::vector<std::string>& args, const Script& script) {
  return pc::testing::run_program(fathom_run, "FATHOM", args, script);
}

std::vector<std::string> again_args(const Result& r) {
  std::vector<std::string> args = testsupport::last_view_line(r.err);
  if (args.empty()) return {};
  EXPECT_EQ(args.front(), "fathom");
  args.erase(args.begin());
  return args;
}

// A view 1e-40 wide on the boundary, small and quick.
const std::vector<std::string> kDeep = {"1000",
                                        "-0.74364388703715870475219150611477",
                                        "0.13182590420531197049313205638513",
                                        "1e-40",
                                        "7.5e-41",
                                        "48",
                                        "36"};

// The reference orbit of a deep view in a period-4 bulb (10^5 steps at about 10 000 bits, a
// second and more) is made while keys are handled, the title showing how far it is: Escape at
// once ends the program before any pixel is drawn.
TEST(Fathom, KeysAreHandledWhileTheReferenceIsMade) {
  const Result r = pc::testing::run_program(
      fathom_run, "FATHOM",
      {"200000", "-0.1565201668", "1.0322471089", "1e-3000", "7.5e-3001", "64", "48"},
      {.keys = {pc::testing::at_once({27})}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.statuses.begin(), r.statuses.end(), "reference orbit 0%"), 1);
  EXPECT_EQ(std::count(r.statuses.begin(), r.statuses.end(), "0% drawn"), 0) << "no drawing";
  EXPECT_NE(r.out.find("Thank you for using FATHOM"), std::string::npos);
}

TEST(Fathom, VersionAlone) {
  const Result r = fathom({"--version"}, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "FATHOM version " MANDELSUITE_VERSION "\n");
}

TEST(Fathom, ExitReportNamesFathomAndItsDeepestDelta) {
  const Result r =
      fathom({"64", "-0.75", "0", "1.5", "1.125", "32", "24"}, {.keys = {on_wait({kEsc})}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\nThank you for using FATHOM version " MANDELSUITE_VERSION),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nFATHOM max_iter x_center y_center x_delta y_delta maxx maxy"),
            std::string::npos);
  EXPECT_NE(r.out.find("\nX_DELTA    1.5        1e-19700  +2.0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nTry:FATHOM "), std::string::npos);
  EXPECT_EQ(r.err, "");
}

// Enter reports the pixel's point with every digit of the view's precision: given back as
// the centre, it is the same number.
TEST(Fathom, EnterReportsThePointExactly) {
  const Result r = fathom(kDeep, {.keys = {on_wait({0, pc::kScanIns, kEnter})}});
  const size_t cr = r.out.find("Cr:"), ci = r.out.find("Ci:");
  ASSERT_NE(ci, std::string::npos) << r.out;
  const std::string x = r.out.substr(cr + 3, r.out.find('\n', cr) - cr - 3);
  const std::string y = r.out.substr(ci + 3, r.out.find('\n', ci) - ci - 3);
  // Ins puts the crosshair on column maxx/2 and scan row maxy/2 (the centre).
  EXPECT_TRUE(bigfloat::parse(x.c_str(), 192) == bigfloat::parse(kDeep[1].c_str(), 192)) << x;
  EXPECT_TRUE(bigfloat::parse(y.c_str(), 192) == bigfloat::parse(kDeep[2].c_str(), 192)) << y;
}

// A right click back draws with the reference orbit made before: no new one is made, and the
// picture is the first one again.
TEST(Fathom, BackReusesTheReferenceOrbit) {
  const Result first = fathom(kDeep, {.keys = {on_wait({kEsc})}});
  const Result r = fathom(
      kDeep,
      {.keys = {pc::testing::mouse_on_wait({pc::testing::wheel_up(20, 10)}),
                pc::testing::mouse_on_wait({pc::testing::right_click(5, 5)}), on_wait({kEsc})}});
  EXPECT_EQ(std::count(r.statuses.begin(), r.statuses.end(), "reference orbit 0%"), 2)
      << "the first view's and the zoom's";
  EXPECT_EQ(std::count(r.statuses.begin(), r.statuses.end(), "complete"), 3);
  EXPECT_EQ(r.screen, first.screen);
}

TEST(Fathom, OneWorkerAndAllDrawAndSaveTheSame) {
  Result results[2];
  for (int n = 0; n < 2; ++n)
    results[n] =
        testsupport::run_with_workers(n == 0 ? 1 : testsupport::all_workers(), fathom_run, "FATHOM",
                                      kDeep, {.keys = {on_wait({'g', 'p', kEsc})}});
  ASSERT_FALSE(results[0].screen.empty());
  EXPECT_EQ(results[0].screen, results[1].screen);
  EXPECT_EQ(results[0].files, results[1].files);
  EXPECT_EQ(results[0].files.count("FATHOM.GIF"), 1u);
  EXPECT_EQ(results[0].files.count("FATHOM.PCX"), 1u);
  EXPECT_EQ(results[0].out, results[1].out);
}

// Zooms in, 40 wheel steps at once: the line printed draws the very same picture again.
TEST(Fathom, ZoomedViewsComeBackFromTheirLine) {
  std::vector<pc::MouseEvent> wheel(40, wheel_up(30, 10));
  const Result r = fathom(kDeep, {.keys = {mouse_on_wait(wheel), on_wait({kEsc})}});
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> args = again_args(r);
  ASSERT_EQ(args.size(), 8u) << r.err;
  const Result again = fathom(args, {.keys = {on_wait({kEsc})}});
  EXPECT_EQ(again.screen, r.screen);
  EXPECT_EQ(again.out, r.out);
  EXPECT_EQ(again.err, "");
}

// Past the deepest view a zoom does not happen: a beep and the reason.
TEST(Fathom, ZoomPastTheDeepestViewBeepsAndSaysWhy) {
  // h = 1.5e-19709 needs 65536 bits; half of it, below 2^-65472, would need 65600.
  const Result r = fathom({"1", "0", "1", "3e-19709", "3e-19709", "4", "4"},
                          {.keys = {mouse_on_wait({wheel_up(1, 1)}), on_wait({kEsc})}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("fathom: cannot zoom in further: the view would need more than 65536 bits"),
            std::string::npos)
      << r.err;
  bool beeped = false;
  for (const pc::testing::Tone& t : r.tones)
    beeped = beeped || (t.freq_hz == 880 && t.duration_ms == 200);
  EXPECT_TRUE(beeped);
}

}  // namespace

namespace {

// A reference orbit that never escapes is kept only as long as memory allows: at max_iter
// 2^31 - 1 the picture is the one a short max_iter gives (every pixel settles on its period-4
// cycle long before the reference ends).
TEST(Fathom, ReferenceOrbitsStayWithinTheirMemory) {
  EXPECT_LT(deep::ReferenceOrbit::most_points(448) * 2 * (7 * 8), deep::ReferenceOrbit::kMemory);
  EXPECT_GE(deep::ReferenceOrbit::most_points(33344), 30000u) << "1e-10000 at 30000 iterations";
  EXPECT_GE(deep::ReferenceOrbit::most_points(65536), 2u);
  // Around the nucleus of a period-4 component, which no closed form settles.
  std::vector<std::string> args = {
      "2147483647", "-0.1565201668337550", "1.032247108922831", "1e-30", "7.5e-31", "8", "6"};
  const Result huge = fathom(args, {.keys = {on_wait({kEsc})}});
  args[0] = "1000";
  const Result small = fathom(args, {.keys = {on_wait({kEsc})}});
  EXPECT_EQ(huge.status, 1);
  ASSERT_FALSE(huge.screen.empty());
  EXPECT_EQ(huge.screen, small.screen);
  EXPECT_EQ(huge.screen[0], explorer::period_color(4) & 0xFF);
}

// A pixel that outlives a reference cut short while it still follows it has no perturbed
// result (it is computed at precision P); past a reference that escaped it goes on from the
// reference's start.
TEST(Fathom, PixelsPastTheEndOfTheReference) {
  const mpfr_prec_t P = 192;
  const bigfloat cR = bigfloat::parse("-0.1565201668337550", P);
  const bigfloat cI = bigfloat::parse("1.032247108922831", P);
  const deep::ReferenceOrbit cut(cR.get_mpfr(), cI.get_mpfr(), P,
                                 5);  // before any checkpoint could find the period
  ASSERT_FALSE(cut.escaped());
  const deep::Perturbed<double> near_cut(cut, 1e-8, 1e-4, 1000);
  EXPECT_FALSE(near_cut.run(1e-30, 1e-30, nullptr).has_value());
  // The reference 0.3 + 0.6i escapes after a few steps; a pixel 1e-30 from it escapes then
  // too, and one in the main cardioid's neighbourhood is carried on from the start.
  const bigfloat eR = bigfloat::parse("0.3", P), eI = bigfloat::parse("0.6", P);
  const deep::ReferenceOrbit escaped(eR.get_mpfr(), eI.get_mpfr(), P, 1000);
  ASSERT_TRUE(escaped.escaped());
  const deep::Perturbed<double> past(escaped, 1e-8, 1e-4, 1000);
  const auto inside = past.run(-0.3 - 0.3, -0.6 + 0.1, nullptr);  // c = 0 + 0.1i
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(inside->period, 1);
  // The orbit of the period-4 nucleus, 5 points: a pixel 1e-30 from it goes on from the start
  // every period, and settles on its cycle.
  bigfloat nR = cR, nI = cI;
  ASSERT_TRUE(deep::find_nucleus(nR.raw(), nI.raw(), 4));
  const deep::ReferenceOrbit nucleus =
      deep::ReferenceOrbit::of_nucleus(nR.get_mpfr(), nI.get_mpfr(), P, 4);
  ASSERT_TRUE(nucleus.periodic());
  ASSERT_EQ(nucleus.size(), 5u);
  const auto around = deep::Perturbed<double>(nucleus, 1e-8, 1e-4, 1000).run(1e-30, 0, nullptr);
  ASSERT_TRUE(around.has_value());
  EXPECT_EQ(around->period, 4);
}

// The reference is the nucleus of the smallest component whose atom domain holds the centre
// when it lies in the view, and the centre otherwise.
TEST(Fathom, TheReferenceIsTheNucleusInTheView) {
  const auto m = deeptest::nucleus_near_i("1e-50", 127, 1024).value();
  mpfr_t near;  // 1e-97 from the nucleus, in a view 4e-95 wide
  mpfr_init2(near, 1024);
  mpfr_set_str(near, m.first.c_str(), 10, MPFR_RNDN);
  mpfr_add_d(near, near, 1e-97, MPFR_RNDN);
  const std::string beside = RoundedText(near, 120);
  mpfr_clear(near);
  struct Case {
    deeptest::DeepView view;
    size_t points;  // 0: the centre's orbit
  };
  const Case cases[] = {
      {{"near a minibrot", 20000, beside, m.second, "2e-95", "1.5e-95", 16, 12}, 128},
      {{"boundary", 3000, "-0.7436438870371587048", "0.1318259042053119763", "1e-60", "7.5e-61", 16,
        12},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view.name);
    const deep::PerturbationRenderer<explorer::FathomVariant> r(deeptest::frame_of(c.view));
    ASSERT_NE(r.reference(), nullptr);
    EXPECT_EQ(r.reference()->periodic(), c.points != 0);
    if (c.points != 0) {
      EXPECT_EQ(r.reference()->size(), c.points);
    }
  }
}

}  // namespace
