// The arithmetic of exploring with the mouse, per number type: the point of a pixel, exact
// halving and doubling, the threshold of the hand-over, and the number texts of the command
// lines the explorers print or start.
#include <gtest/gtest.h>
#include <mpfr.h>
#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "explorer/morvante.h"
#include "explorer/view.h"
#include "multiprec/veldrine.h"

namespace {

using explorer::MorvanteVariant;
using explorer::VeldrineVariant;
using explorer::View;

View<long double> long_double_view(long double cR, long double cI, long double dR, long double dI) {
  return {cR, cI, dR, dI};
}
View<mfloat> mfloat_view(const char* cR, const char* cI, const char* dR, const char* dI) {
  return {atofm(cR), atofm(cI), atofm(dR), atofm(dI)};
}

TEST(ViewArithmetic, PointOfPixelIsTheScanPointOfThatScreenPixel) {
  // MORVANTE draws screen row y from scan row maxy - y - 1 with (iy - 1) in its mapping;
  // VELDRINE draws every row and uses iy itself.
  const View<long double> d = long_double_view(-0.75L, 0, 1.5L, 1.125L);
  struct Case {
    int x, y;
    long double r, i;
  };
  for (const Case& c :
       {Case{160, 99, -0.75L, (99 * 2.25L) / 200 - 1.125L}, Case{0, 198, -2.25L, -1.125L},
        Case{319, 0, (319 * 3.0L) / 320 - 2.25L, (198 * 2.25L) / 200 - 1.125L}}) {
    const auto p = explorer::point_of_pixel<MorvanteVariant>(d, c.x, c.y, 320, 200);
    EXPECT_EQ(p.r, c.r) << c.x << "," << c.y;
    EXPECT_EQ(p.i, c.i) << c.x << "," << c.y;
  }
  const View<mfloat> v = mfloat_view("-0.75", "0", "1.5", "1.125");
  struct MCase {
    int x, y;
    const char *r, *i;
  };
  for (const MCase& c : {MCase{160, 99, "-0.75", "0"}, MCase{0, 199, "-2.25", "-1.125"},
                         MCase{80, 149, "-1.5", "-0.5625"}}) {
    const auto p = explorer::point_of_pixel<VeldrineVariant>(v, c.x, c.y, 320, 200);
    EXPECT_TRUE(p.r == atofm(c.r)) << c.x << "," << c.y;
    EXPECT_TRUE(p.i == atofm(c.i)) << c.x << "," << c.y;
  }
}

// A zoom keeps the point of the pixel under the pointer (to a thousandth of the new pixel
// spacing) and scales the half sizes exactly.
TEST(ViewArithmetic, ZoomKeepsThePixelsPointAndScalesHalfSizesExactly) {
  for (int steps : {1, 3, 40, -1, -2}) {
    SCOPED_TRACE(steps);
    const View<long double> v = long_double_view(0.25L, 0.5L, 1 / 3.0L, 1 / 7.0L);
    const View<long double> z = explorer::zoomed<MorvanteVariant>(v, 17, 33, 64, 48, steps);
    const auto p = explorer::point_of_pixel<MorvanteVariant>(v, 17, 33, 64, 48);
    const auto q = explorer::point_of_pixel<MorvanteVariant>(z, 17, 33, 64, 48);
    EXPECT_LT(std::fabs(q.r - p.r), z.deltaR / 32 / 1000);
    EXPECT_LT(std::fabs(q.i - p.i), z.deltaI / 24 / 1000);
    EXPECT_EQ(z.deltaR, std::ldexp(1 / 3.0L, -steps));
    EXPECT_EQ(z.deltaI, std::ldexp(1 / 7.0L, -steps));

    const View<mfloat> m = mfloat_view("0.25", "0.5", "1e-60", "7e-61");
    const View<mfloat> mz = explorer::zoomed<VeldrineVariant>(m, 17, 33, 64, 48, steps);
    const auto mp = explorer::point_of_pixel<VeldrineVariant>(m, 17, 33, 64, 48);
    const auto mq = explorer::point_of_pixel<VeldrineVariant>(mz, 17, 33, 64, 48);
    const mfloat scale(std::ldexp(1.0L, -steps));
    const mfloat tolerance = mz.deltaI / mfloat(24000.0L);
    EXPECT_TRUE(fabs(mq.r - mp.r) < tolerance && fabs(mq.i - mp.i) < tolerance);
    EXPECT_TRUE(mz.deltaR == m.deltaR * scale);
    EXPECT_TRUE(mz.deltaI == m.deltaI * scale);
  }
}

// Sixty wheel steps in at a still pointer end within a pixel of where they started.
TEST(ViewArithmetic, SixtyZoomsAtAStillPointerStayOnItsPoint) {
  View<mfloat> m = mfloat_view("-0.75", "0.1", "1.5", "1.125");
  const auto start = explorer::point_of_pixel<VeldrineVariant>(m, 200, 30, 320, 200);
  for (int i = 0; i < 60; ++i) m = explorer::zoomed<VeldrineVariant>(m, 200, 30, 320, 200, 1);
  const auto end = explorer::point_of_pixel<VeldrineVariant>(m, 200, 30, 320, 200);
  const mfloat spacing = m.deltaI / mfloat(100.0L);
  EXPECT_TRUE(fabs(end.r - start.r) < spacing && fabs(end.i - start.i) < spacing);
}

TEST(ViewArithmetic, InAndOutAgainGivesTheSameHalfSizes) {
  View<long double> v = long_double_view(-0.75L, 0.1L, 0.1L, 0.075L);
  View<mfloat> m = mfloat_view("-0.75", "0.1", "0.1", "0.075");
  for (int i = 0; i < 50; ++i) {
    v = explorer::zoomed<MorvanteVariant>(v, 160, 100, 320, 200, 1);
    m = explorer::zoomed<VeldrineVariant>(m, 160, 100, 320, 200, 1);
  }
  for (int i = 0; i < 50; ++i) {
    v = explorer::zoomed<MorvanteVariant>(v, 160, 100, 320, 200, -1);
    m = explorer::zoomed<VeldrineVariant>(m, 160, 100, 320, 200, -1);
  }
  EXPECT_EQ(v.deltaR, 0.1L);
  EXPECT_EQ(v.deltaI, 0.075L);
  EXPECT_TRUE(m.deltaR == atofm("0.1") && m.deltaI == atofm("0.075"));
}

TEST(ViewArithmetic, DoublingPastTheRangeOfLongDoubleIsNoView) {
  const View<long double> v = long_double_view(0, 0, LDBL_MAX / 2, 1);
  EXPECT_TRUE(explorer::finite_view(explorer::zoomed<MorvanteVariant>(v, 0, 0, 320, 200, -1)));
  EXPECT_FALSE(explorer::finite_view(explorer::zoomed<MorvanteVariant>(v, 0, 0, 320, 200, -2)));
}

TEST(ViewArithmetic, LongDoubleHandsOverBelowTwoToTheMinusSixtyOfTheCoordinates) {
  // 256 pixels: the spacing is delta / 128.
  struct Case {
    long double cR, cI, dR, dI;
    bool beyond;
  };
  for (const Case& c : {
           Case{1, 0, 0x1p-52L, 1, false},       // spacing 2^-59 at magnitude about 1
           Case{1, 0, 0x1p-54L, 1, true},        // spacing 2^-61
           Case{0, -1, 1, 0x1p-52L, false},      // the imaginary direction alike
           Case{0, -1, 1, 0x1p-54L, true},       //
           Case{-0.75L, 0.1L, 5e-18L, 1, true},  // the 1e-17 wide view near the needle
           Case{0, 0, 1e-300L, 1e-300L, false},  // near 0 the points keep their precision
           Case{0, 0, 1e-4930L, 1, true},        // unless the spacing leaves the normal range
           Case{0.3L, 0.3L, 0, 0, false},        // a view of one point gets no finer
       }) {
    const View<long double> v = long_double_view(c.cR, c.cI, c.dR, c.dI);
    EXPECT_EQ(MorvanteVariant::beyond_precision(v, 256, 256), c.beyond)
        << c.cR << " " << c.cI << " " << c.dR << " " << c.dI;
  }
}

// VELDRINE hands over where its eps1 would find false periods (a spacing below 2^24·1e-68)
// or where 240 bits no longer tell the pixels apart (below 2^-232 of the largest coordinate).
TEST(ViewArithmetic, VeldrineHandsOverWhere240BitsStopDrawingFaithfully) {
  struct Case {
    const char *cR, *dR;
    bool beyond;
  };
  for (const Case& c : {Case{"1", "1e-50", false}, Case{"1", "1e-70", true},
                        Case{"0", "1e-59", true},           // spacing 7.8e-62 < 1.68e-61
                        Case{"0", "3e-59", false},          // spacing 2.3e-61
                        Case{"1e10", "1.28e-58", true}}) {  // spacing 1e-60 < 1e10·2^-232
    SCOPED_TRACE(std::string(c.cR) + " " + c.dR);
    EXPECT_EQ(VeldrineVariant::beyond_precision(mfloat_view(c.cR, "0", c.dR, c.dR), 256, 256),
              c.beyond);
  }
}

TEST(NumberText, ShortestLongDoubleTextReadsBackExactly) {
  struct Case {
    long double x;
    const char* text;  // nullptr: only the round trip is checked
  };
  for (const Case& c : {Case{-0.75L, "-0.75"}, Case{0.1L, "0.1"}, Case{0, "0"},
                        Case{1e-17L, "1e-17"}, Case{0.75L / 1024, "0.000732421875"},
                        Case{1 / 3.0L, "0.33333333333333333334"}, Case{LDBL_MAX, nullptr},
                        Case{LDBL_TRUE_MIN, nullptr}, Case{std::nextafter(1.0L, 2.0L), nullptr}}) {
    const std::string text = explorer::shortest_text(c.x);
    EXPECT_EQ(explorer::parse_long_double(text.c_str()), c.x) << text;
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text);
    }
  }
  EXPECT_EQ(explorer::shortest_text(0.75f), "0.75");
  EXPECT_EQ(explorer::shortest_text(0.1f), "0.1");
  const float third = 1 / 3.0f;
  EXPECT_EQ(static_cast<float>(explorer::parse_double(explorer::shortest_text(third).c_str())),
            third);
}

TEST(NumberText, ExactLongDoubleTextIsTheValueItself) {
  // MPFR reads the text at 64 bits; a ternary value of 0 says that no rounding was needed,
  // so the text is exactly the long double.
  for (long double x : {-0.75L, 0.1L, 1 / 3.0L, 1e-17L, -5e-18L / 3, 0x1p-16382L, LDBL_TRUE_MIN,
                        LDBL_MAX, 12345678901234567890.0L, 0.0L}) {
    const std::string text = explorer::exact_text(x);
    mpfr_t m;
    mpfr_init2(m, 64);
    char* end = nullptr;
    const int ternary = mpfr_strtofr(m, text.c_str(), &end, 10, MPFR_RNDN);
    EXPECT_EQ(*end, '\0') << text;
    EXPECT_EQ(ternary, 0) << text;
    EXPECT_EQ(mpfr_get_ld(m, MPFR_RNDN), x) << text;
    EXPECT_TRUE(text.find('.') == std::string::npos || text.back() != '0') << text;
    mpfr_clear(m);
  }
  EXPECT_EQ(explorer::exact_text(0.1L),
            "0.1000000000000000000013552527156068805425093160010874271392822265625");
}

TEST(NumberText, ShortestMfloatTextReadsBackExactly) {
  struct Case {
    mfloat x;
    const char* text;
  };
  const mfloat third = mfloat(1.0L) / mfloat(3.0L);
  for (const Case& c :
       {Case{atofm("-0.75"), "-0.75"}, Case{atofm("1e-60") / 2, "5e-61"},
        Case{atofm("0.001266276186213052172403736215267537020725681300413467283453"),
             "0.001266276186213052172403736215267537020725681300413467283453"},
        Case{atofm("123456789"), "123456789"}, Case{mfloat(0.0L), "0"}, Case{third, nullptr},
        Case{-third * atofm("1e-300"), nullptr}}) {
    const std::string text = explorer::shortest_text(c.x);
    EXPECT_TRUE(atofm(text.c_str()) == c.x) << text;
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_LE(text.size(), 74u + 8u) << text;  // 74 digits always suffice for 240 bits
  }
}

TEST(Companion, FoundOnPathOnlyWhenExecutable) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("companion." + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const char* name : {"runnable_companion", "plain_companion"})
    std::ofstream(dir / name) << "#!/bin/sh\n";
  chmod((dir / "runnable_companion").c_str(), 0755);
  const std::string old_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", ("/nonexistent:" + dir.string()).c_str(), 1);
  EXPECT_EQ(explorer::find_companion("runnable_companion", "multiprec"),
            (dir / "runnable_companion").string());
  EXPECT_EQ(explorer::find_companion("plain_companion", "multiprec"), "");
  EXPECT_EQ(explorer::find_companion("missing_companion", "multiprec"), "");
  setenv("PATH", old_path.c_str(), 1);
  fs::remove_all(dir);
}

}  // namespace
