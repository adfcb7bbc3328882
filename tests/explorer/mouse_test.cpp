// Exploring with the mouse, all three explorers as whole programs under the headless front
// end: clicks and Enter, wheel zooms redrawing exactly the view they print, the way back, and
// the hand-over of deep zooms to VELDRINE.
#include <gtest/gtest.h>
#include <mpfr.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "explorer/morvante.h"
#include "explorer/program.h"
#include "multiprec/veldrine.h"
#include "period4/pelskaro.h"
#include "platform/testing/runner.h"
#include "tests/support/views.h"

namespace {

using pc::testing::after_pixels;
using pc::testing::left_click;
using pc::testing::mouse_after_pixels;
using pc::testing::mouse_at_once;
using pc::testing::mouse_on_wait;
using pc::testing::on_wait;
using pc::testing::Result;
using pc::testing::right_click;
using pc::testing::Script;
using pc::testing::wheel_down;
using pc::testing::wheel_up;

constexpr int kEsc = 27, kEnter = 13;
using testsupport::kAgain;

struct Program {
  pc::testing::RunFunction run;
  const char* name;
};
const Program kMorvante{morvante_run, "MORVANTE"};
const Program kPrograms[] = {kMorvante, {veldrine_run, "VELDRINE"}, {pelskaro_run, "PELSKARO"}};

// A small, quick view for every program.
const std::vector<std::string> kSmall = {"64", "-0.75", "0", "1.5", "1.125", "64", "48"};

Result run(const Program& p, const std::vector<std::string>& args, Script script) {
  return pc::testing::run_program(p.run, p.name, args, script);
}

// The arguments of the last "To draw this view again" line, without the program's name; empty
// when there is no such line.
std::vector<std::string> again_args(const Result& r, std::string* program = nullptr) {
  std::vector<std::string> args = testsupport::last_view_line(r.err);
  if (args.empty()) return {};
  if (program != nullptr) *program = args.front();
  args.erase(args.begin());
  return args;
}

int count(const std::vector<std::string>& statuses, const std::string& s) {
  return static_cast<int>(std::count(statuses.begin(), statuses.end(), s));
}

// MORVANTE's point of screen pixel (x, y) in the view of kSmall.
long double small_cr(int x) {
  return (x * (2 * 1.5L)) / 64 + (-0.75L - 1.5L);
}
long double small_ci(int y) {
  return ((48 - 2 - y) * (2 * 1.125L)) / 48 + (0.0L - 1.125L);
}
std::string point_lines(long double x, long double y) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "Cr:%.19Lf\nCi:%.19Lf\n", x, y);
  return buf;
}
bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Mouse, ClickThenEnterReportsTheClickedPixel) {
  struct Case {
    std::vector<pc::testing::KeyStep> keys;
    int x, y;
  };
  for (const Case& c : {
           Case{{mouse_on_wait({left_click(37, 20)}), on_wait({kEnter})}, 37, 20},
           // In cursor mode a click moves the crosshair.
           Case{{on_wait({0, 80}), mouse_on_wait({left_click(5, 40)}), on_wait({kEnter})}, 5, 40},
           Case{{mouse_on_wait({left_click(5, 40), left_click(63, 0)}), on_wait({kEnter})}, 63, 0},
           // During drawing, as the first cursor key does.
           Case{{mouse_after_pixels(500, {left_click(1, 47)}), on_wait({kEnter})}, 1, 47},
       }) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const Result r = run(kMorvante, kSmall, {.keys = c.keys});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.out, point_lines(small_cr(c.x), small_ci(c.y)))) << r.out;
    EXPECT_EQ(r.err, "") << "the view did not change";
  }
}

TEST(Mouse, ClickDrawsTheCrosshairThroughThePixelByExclusiveOr) {
  const Result plain = run(kMorvante, kSmall, {.keys = {on_wait({kEsc})}});
  const Result r =
      run(kMorvante, kSmall, {.keys = {mouse_on_wait({left_click(20, 30)}), on_wait({kEnter})}});
  for (int y : {0, 10, 47}) EXPECT_EQ(r.pixel(20, y), plain.pixel(20, y) ^ 255) << y;
  for (int x : {0, 19, 63}) EXPECT_EQ(r.pixel(x, 30), plain.pixel(x, 30) ^ 255) << x;
  EXPECT_EQ(r.pixel(20, 30), plain.pixel(20, 30)) << "the crossing keeps its colour";
  EXPECT_EQ(r.pixel(21, 31), plain.pixel(21, 31));
}

TEST(Mouse, VeldrineClickOnTheCentrePixelReportsTheCentre) {
  const Result r = run(kPrograms[1], {"64", "-0.75", "0", "1.5", "1.125", "64", "48"},
                       {.keys = {mouse_on_wait({left_click(32, 23)}), on_wait({kEnter})}});
  EXPECT_TRUE(ends_with(r.out, "Cr:-0.75\nCi:0\n")) << r.out;
}

TEST(Mouse, EventsOutsideThePictureDoNothing) {
  // A 64 x 48 picture on the 320 x 200 screen.
  const Result plain = run(kMorvante, kSmall, {.keys = {on_wait({kEsc})}});
  for (const pc::MouseEvent& m : {left_click(64, 10), left_click(10, 48), wheel_up(200, 100),
                                  wheel_down(64, 0), right_click(100, 100), left_click(-1, 5)}) {
    SCOPED_TRACE(std::to_string(m.x) + "," + std::to_string(m.y));
    const Result r = run(kMorvante, kSmall, {.keys = {mouse_on_wait({m}), on_wait({kEsc})}});
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.screen, plain.screen);
    EXPECT_EQ(r.statuses, plain.statuses);
  }
}

// A wheel zoom redraws exactly the picture of the view it prints at the end.
TEST(Mouse, WheelZoomDrawsTheViewOfItsCommandLine) {
  for (const Program& p : kPrograms) {
    for (const pc::MouseEvent& m : {wheel_up(40, 10), wheel_down(3, 44)}) {
      SCOPED_TRACE(std::string(p.name) + (m.button == pc::MouseButton::WheelUp ? " in" : " out"));
      const Result r = run(p, kSmall, {.keys = {mouse_on_wait({m}), on_wait({kEsc})}});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(count(r.statuses, "complete"), 2);
      std::string program;
      const std::vector<std::string> args = again_args(r, &program);
      ASSERT_EQ(args.size(), 8u) << r.err;
      EXPECT_EQ(program, p.name == std::string("MORVANTE")   ? "morvante"
                         : p.name == std::string("VELDRINE") ? "veldrine"
                                                             : "pelskaro");
      const bool in = m.button == pc::MouseButton::WheelUp;
      EXPECT_EQ(args[3], in ? "0.75" : "3");
      EXPECT_EQ(args[4], in ? "0.5625" : "2.25");
      EXPECT_EQ(args[0], "64");
      EXPECT_EQ(args[5], "64");
      EXPECT_EQ(args[6], "48");
      EXPECT_EQ(args[7], "0.75");
      const Result again = run(p, args, {.keys = {on_wait({kEsc})}});
      EXPECT_EQ(again.screen, r.screen);
      EXPECT_EQ(again.out, r.out) << "the report follows the new view";
      EXPECT_EQ(again.err, "") << "the command line's own view";
    }
  }
}

// The point of pixel (x, y) of the 64 x 48 MORVANTE view that `args` give.
explorer::Point<long double> point_in(const std::vector<std::string>& args, int x, int y) {
  const explorer::View<long double> v = {
      explorer::parse_long_double(args[1].c_str()), explorer::parse_long_double(args[2].c_str()),
      explorer::parse_long_double(args[3].c_str()), explorer::parse_long_double(args[4].c_str())};
  return explorer::point_of_pixel<explorer::MorvanteVariant>(v, x, y, 64, 48);
}

// The wheel zooms about the pointer: the pixel under it keeps its point (Enter's), to far less
// than the new pixel spacing.
TEST(Mouse, ZoomKeepsThePointUnderThePointer) {
  for (const pc::MouseEvent& m : {wheel_up(40, 10), wheel_down(7, 41)}) {
    const Result r = run(kMorvante, kSmall, {.keys = {mouse_on_wait({m}), on_wait({kEsc})}});
    const std::vector<std::string> args = again_args(r);
    ASSERT_EQ(args.size(), 8u);
    const explorer::Point<long double> p = point_in(args, m.x, m.y);
    const long double spacing = 2 * explorer::parse_long_double(args[3].c_str()) / 64;
    EXPECT_LT(std::fabs(p.r - small_cr(m.x)), spacing / 1000);
    EXPECT_LT(std::fabs(p.i - small_ci(m.y)), spacing / 1000);
  }
}

TEST(Mouse, WheelStepsBeforeTheRedrawCountTogether) {
  // Three steps in, the last over pixel (50, 30): one redraw, an eighth, about that pixel.
  const Result r =
      run(kMorvante, kSmall,
          {.keys = {mouse_on_wait({wheel_up(10, 10), wheel_up(50, 30), wheel_up(50, 30)}),
                    on_wait({kEsc})}});
  EXPECT_EQ(count(r.statuses, "complete"), 2);
  const std::vector<std::string> args = again_args(r);
  ASSERT_EQ(args.size(), 8u);
  EXPECT_LT(std::fabs(point_in(args, 50, 30).r - small_cr(50)), 1e-15L);
  EXPECT_LT(std::fabs(point_in(args, 50, 30).i - small_ci(30)), 1e-15L);
  EXPECT_EQ(args[3], "0.1875");
  EXPECT_EQ(args[4], "0.140625");

  // In and out again before the redraw: nothing happens.
  const Result none =
      run(kMorvante, kSmall,
          {.keys = {mouse_on_wait({wheel_up(10, 10), wheel_down(50, 30)}), on_wait({kEsc})}});
  EXPECT_EQ(count(none.statuses, "complete"), 1);
  EXPECT_EQ(none.err, "");
}

// Every title that calls a view complete follows that view's own drawing, never the picture
// of the view before it.
void expect_complete_only_when_drawn(const Result& r) {
  const std::string complete = " - complete";
  for (size_t n = 0; n < r.titles.size(); ++n) {
    const std::string& t = r.titles[n];
    if (!t.ends_with(complete)) continue;
    const std::string drawing = t.substr(0, t.size() - complete.size()) + " - ";
    ASSERT_GT(n, 0u) << t;
    const std::string& before = r.titles[n - 1];
    EXPECT_TRUE(before.starts_with(drawing) && before.ends_with("% drawn"))
        << "'" << t << "' after '" << before << "'";
  }
}

TEST(Mouse, RightClickGoesBackThroughTheViewsOfThisRun) {
  auto zooms_then = [](std::vector<pc::testing::KeyStep> more) {
    std::vector<pc::testing::KeyStep> keys = {mouse_on_wait({wheel_up(40, 10)}),
                                              mouse_on_wait({wheel_up(20, 30)})};
    keys.insert(keys.end(), more.begin(), more.end());
    keys.push_back(on_wait({kEsc}));
    return run(kMorvante, kSmall, {.keys = keys});
  };
  const Result once =
      run(kMorvante, kSmall, {.keys = {mouse_on_wait({wheel_up(40, 10)}), on_wait({kEsc})}});
  const Result back_one = zooms_then({mouse_on_wait({right_click(5, 5)})});
  EXPECT_EQ(again_args(back_one), again_args(once));
  EXPECT_EQ(back_one.screen, once.screen);
  expect_complete_only_when_drawn(back_one);
  EXPECT_EQ(count(back_one.titles, "MORVANTE x2 - complete"), 2);

  const Result back_all =
      zooms_then({mouse_on_wait({right_click(5, 5)}), mouse_on_wait({right_click(5, 5)}),
                  mouse_on_wait({right_click(5, 5)})});
  // Each view on the trail as it starts, the last the command line's own, and none at the end.
  const std::string first = kAgain + "morvante 64 -0.75 0 1.5 1.125 64 48 0.75\n";
  const size_t lines =
      static_cast<size_t>(std::count(back_all.err.begin(), back_all.err.end(), '\n'));
  EXPECT_EQ(lines, 4u) << back_all.err;
  EXPECT_TRUE(back_all.err.ends_with(first)) << back_all.err;
  std::string trail;
  for (std::istringstream in(back_all.err); std::getline(in, trail);)
    EXPECT_EQ(trail.rfind(kAgain, 0), 0u) << trail;
  EXPECT_EQ(std::count(back_all.views.begin(), back_all.views.end(), '\n'), 4);
  EXPECT_TRUE(back_all.views.ends_with(first.substr(kAgain.size()))) << back_all.views;
  EXPECT_EQ(count(back_all.statuses, "complete"), 5) << "nothing at the first view";
  expect_complete_only_when_drawn(back_all);
  const Result plain = run(kMorvante, kSmall, {.keys = {on_wait({kEsc})}});
  EXPECT_EQ(back_all.screen, plain.screen);
}

TEST(Mouse, ZoomDuringDrawingAbandonsThePixelsUnderWay) {
  // The wheel step is handled at the key poll of pixel 100: after its working dot nothing
  // more of the old picture is drawn, and the new one is drawn whole.
  const uint64_t at_poll_of_100 = 2 + 2 * 100 + 1;
  const Result r =
      run(kMorvante, kSmall,
          {.keys = {mouse_after_pixels(at_poll_of_100, {wheel_up(40, 10)}), on_wait({kEsc})}});
  EXPECT_EQ(r.plotted, at_poll_of_100 + 2 * 64 * 47);
  EXPECT_EQ(count(r.statuses, "complete"), 1);
  EXPECT_EQ(r.statuses.front(), "0% drawn");
  const Result again = run(kMorvante, again_args(r), {.keys = {on_wait({kEsc})}});
  EXPECT_EQ(again.screen, r.screen);
}

TEST(Mouse, KeysWorkAsBeforeInTheNewView) {
  // Enter in cursor mode after a zoom reports the point of the new view's pixel.
  const Result r = run(
      kMorvante, kSmall,
      {.keys = {mouse_on_wait({wheel_up(32, 23)}), on_wait({0, 71, 0, 71}), on_wait({kEnter})}});
  // The first extended key enters cursor mode, Home then puts the crosshair on column 0 of
  // the new view, -0.75 +- 0.75.
  EXPECT_NE(r.out.find("Cr:-1.5000000000000000000\n"), std::string::npos) << r.out;
  const Result saved =
      run(kMorvante, kSmall, {.keys = {mouse_on_wait({wheel_up(32, 23)}), on_wait({'g', kEsc})}});
  const Result direct = run(kMorvante, again_args(saved), {.keys = {on_wait({'g', kEsc})}});
  EXPECT_EQ(saved.files.at("MORVANTE.GIF"), direct.files.at("MORVANTE.GIF"));
}

// A folder holding a stand-in for the next program (VELDRINE unless named) that writes down
// its arguments, and the zoom level handed over with them.
struct FakeVeldrine {
  std::filesystem::path dir;
  explicit FakeVeldrine(bool present, const std::string& name = "veldrine") {
    dir = std::filesystem::temp_directory_path() /
          ("fake_" + name + "." + std::to_string(getpid()) + (present ? "a" : "b"));
    std::filesystem::create_directories(dir);
    if (!present) return;
    std::ofstream(dir / name) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > handed.txt\n"
                                 "printf '%s' \"$MANDELSUITE_ZOOM_LEVEL\" > level.txt\n"
                                 "echo started >&2\nexit 3\n";
    chmod((dir / name).c_str(), 0755);
  }
  ~FakeVeldrine() { std::filesystem::remove_all(dir); }
};

Result run_with_path(const Program& p, const std::vector<std::string>& args, const Script& s,
                     const std::string& path) {
  return pc::testing::run(
      [&] {
        setenv("PATH", path.c_str(), 1);
        return pc::testing::call_program(p.run, p.name, args);
      },
      s);
}

// True when `text` is exactly the long double x.
bool exactly(const std::string& text, long double x) {
  mpfr_t m;
  mpfr_init2(m, 64);
  char* end = nullptr;
  const int ternary = mpfr_strtofr(m, text.c_str(), &end, 10, MPFR_RNDN);
  const bool same = *end == '\0' && ternary == 0 && mpfr_get_ld(m, MPFR_RNDN) == x;
  mpfr_clear(m);
  return same;
}

TEST(HandOver, DeepZoomInStartsVeldrineWithTheExactView) {
  const FakeVeldrine fake(true);
  const std::vector<std::string> deep = {"64", "-0.75", "0.1", "5e-18", "4e-18", "64", "48"};
  for (const Program& p : {kPrograms[0], kPrograms[2]}) {
    SCOPED_TRACE(p.name);
    const Result r =
        run_with_path(p, deep, {.keys = {mouse_on_wait({wheel_up(40, 10)})}}, fake.dir.string());
    EXPECT_EQ(r.status, 3) << "the process became the other program";
    EXPECT_EQ(r.out, "") << "no farewell";
    ASSERT_TRUE(r.files.count("handed.txt")) << r.err;
    std::istringstream handed(
        std::string(r.files.at("handed.txt").begin(), r.files.at("handed.txt").end()));
    std::vector<std::string> args;
    for (std::string line; std::getline(handed, line);) args.push_back(line);
    ASSERT_EQ(args.size(), 9u);
    EXPECT_EQ(args[0], (fake.dir / "veldrine").string());
    args.erase(args.begin());
    const std::string line = "veldrine " + explorer::command_text(args);
    EXPECT_EQ(r.err, explorer::lower(p.name) + ": going on in veldrine at x2\n" + kAgain + line +
                         "\nstarted\n");
    EXPECT_EQ(r.views, line + "\n") << "on the trail";
    // Exactly the view the wheel step makes, every digit of each long double.
    const explorer::View<long double> zoomed = explorer::zoomed<explorer::MorvanteVariant>(
        {-0.75L, 0.1L, 5e-18L, 4e-18L}, 40, 10, 64, 48, 1);
    EXPECT_TRUE(exactly(args[1], zoomed.centerR)) << args[1];
    EXPECT_TRUE(exactly(args[2], zoomed.centerI)) << args[2];
    EXPECT_TRUE(exactly(args[3], zoomed.deltaR)) << args[3];
    EXPECT_TRUE(exactly(args[4], zoomed.deltaI)) << args[4];
    EXPECT_EQ(std::vector<std::string>(args.begin() + 5, args.end()),
              (std::vector<std::string>{"64", "48", "0.75"}));
    EXPECT_EQ(args[0], "64");
  }
}

TEST(HandOver, WithoutVeldrineTheZoomDoesNotHappen) {
  const FakeVeldrine empty(false);
  const std::vector<std::string> deep = {"64", "-0.75", "0.1", "5e-18", "4e-18", "64", "48"};
  const Result escape = run(kMorvante, deep, {.keys = {on_wait({kEsc})}});
  const Result r =
      run_with_path(kMorvante, deep, {.keys = {mouse_on_wait({wheel_up(40, 10)}), on_wait({kEsc})}},
                    empty.dir.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, escape.out);
  EXPECT_EQ(r.screen, escape.screen);
  EXPECT_EQ(count(r.statuses, "complete"), 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("veldrine"), std::string::npos) << r.err;
  ASSERT_EQ(r.tones.size(), escape.tones.size() + 1);
  EXPECT_EQ(r.tones.back(), (pc::Tone{880, 200})) << "a beep";

  // Zooming out stays in MORVANTE, whatever the depth.
  const Result out = run_with_path(kMorvante, deep,
                                   {.keys = {mouse_on_wait({wheel_down(40, 10)}), on_wait({kEsc})}},
                                   empty.dir.string());
  EXPECT_EQ(count(out.statuses, "complete"), 2);
  EXPECT_EQ(again_args(out).size(), 8u);
}

TEST(HandOver, VeldrineZoomsOnAtItsOwnPrecision) {
  const Result r = run(kPrograms[1], {"64", "-0.75", "0", "1e-45", "7.5e-46", "64", "48"},
                       {.keys = {mouse_on_wait({wheel_up(32, 23)}), on_wait({kEsc})}});
  const std::vector<std::string> args = again_args(r);
  ASSERT_EQ(args.size(), 8u) << r.err;
  EXPECT_EQ(args[1], "-0.75");
  EXPECT_EQ(args[2], "0");
  EXPECT_EQ(args[3], "5e-46");
  EXPECT_EQ(args[4], "3.75e-46");
  const Result again = run(kPrograms[1], args, {.keys = {on_wait({kEsc})}});
  EXPECT_EQ(again.screen, r.screen);
}

// Past what 240 bits draw faithfully VELDRINE hands the zoom over to FATHOM, every digit of its
// view and the zoom level with it; started on such a view, it draws it and names FATHOM.
TEST(HandOver, VeldrineHandsDeepZoomsToFathom) {
  const FakeVeldrine fake(true, "fathom");
  // A spacing of 3.1e-61; the zoom would make it 1.6e-61, below 2^24·1e-68.
  const std::vector<std::string> deep = {"64", "-0.75", "0.1", "1e-59", "7.5e-60", "64", "48"};
  const Result r = run_with_path(kPrograms[1], deep, {.keys = {mouse_on_wait({wheel_up(40, 10)})}},
                                 fake.dir.string());
  EXPECT_EQ(r.status, 3) << r.err;
  ASSERT_TRUE(r.files.count("handed.txt")) << r.err;
  std::istringstream handed(
      std::string(r.files.at("handed.txt").begin(), r.files.at("handed.txt").end()));
  std::vector<std::string> args;
  for (std::string line; std::getline(handed, line);) args.push_back(line);
  ASSERT_EQ(args.size(), 9u);
  EXPECT_EQ(args[0], (fake.dir / "fathom").string());
  EXPECT_TRUE(atofm(args[4].c_str()) == atofm("1e-59") / 2) << args[4];
  EXPECT_TRUE(atofm(args[5].c_str()) == atofm("7.5e-60") / 2) << args[5];
  EXPECT_EQ(std::string(r.files.at("level.txt").begin(), r.files.at("level.txt").end()), "1");

  // A view that fine from the command line is drawn as given, with one line about it.
  const std::vector<std::string> finer = {"64", "-0.75", "0.1", "1e-60", "7.5e-61", "64", "48"};
  const Result started = run(kPrograms[1], finer, {.keys = {on_wait({kEsc})}});
  EXPECT_EQ(started.status, 1);
  EXPECT_EQ(std::count(started.err.begin(), started.err.end(), '\n'), 1) << started.err;
  EXPECT_EQ(started.err.rfind("veldrine: this view is finer than veldrine draws faithfully; "
                              "fathom draws it: fathom 64 ",
                              0),
            0u)
      << started.err;
  EXPECT_EQ(count(started.statuses, "complete"), 1);
}

}  // namespace
