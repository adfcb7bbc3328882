// FATHOM's perturbed pictures against the direct definition at the view's precision.
#include <gtest/gtest.h>

#include <chrono>

#include "deep/precision_lanes.h"
#include "multiprec/decimal.h"
#include "multiprec/lane_kernel.h"
#include "tests/deep/agreement.h"

namespace {

using deep::FloatExp;
using deeptest::DeepView;

// Just outside the cusp of the period-139 minibrot near i + 1e-52·(1 + i) (about 4e-104
// wide), where every orbit follows the minibrot's for more than 10^6 steps.
constexpr const char* kCuspR =
    "7.4760221887742835239732590217183501497122017982961028157060483271213930948531180960050755"
    "123199074547904536148e-53";
constexpr const char* kCuspI =
    "1.000000000000000000000000000000000000000000000000000149823674283442409397668975383369344330"
    "4394416707024247317";

std::vector<DeepView> views() {
  const auto m100 = deeptest::nucleus_near_i("1e-50", 127, 1024).value();
  const auto m300 = deeptest::nucleus_near_i("1e-150", 399, 2048).value();
  return {
      {"boundary 1e-60", 3000, "-0.7436438870371587048", "0.1318259042053119763", "1e-60",
       "7.5e-61", 40, 30},
      {"Misiurewicz i 1e-100", 5000, "0", "1", "1e-100", "7.5e-101", 40, 30},
      {"minibrot 1e-95", 20000, m100.first, m100.second, "2e-95", "1.5e-95", 40, 30},
      {"minibrot 1e-96 inside", 20000, m100.first, m100.second, "1e-96", "7.5e-97", 40, 30},
      {"Misiurewicz i 1e-300", 5000, "0", "1", "1e-300", "7.5e-301", 40, 30},
      {"minibrot 1e-299", 100000, m300.first, m300.second, "1e-299", "7.5e-300", 16, 12},
      {"Misiurewicz i 1e-1000", 10000, "0", "1", "1e-1000", "7.5e-1001", 16, 12},
      {"beside a minibrot's cusp 4e-109", 1000000, kCuspR, kCuspI, "4.23e-109", "3.17e-109", 16,
       12},
      // 33344 bits; about 26 000 iterations a pixel before the orbits escape.
      {"Misiurewicz i 1e-10000", 30000, "0", "1", "1e-10000", "7.5e-10001", 8, 6},
  };
}

TEST(Agreement, PerturbedPicturesMatchTheDirectDefinition) {
  for (const DeepView& d : views()) {
    SCOPED_TRACE(d.name);
    const auto t0 = std::chrono::steady_clock::now();
    const auto want_c = deeptest::direct(d);
    const auto t1 = std::chrono::steady_clock::now();
    const auto got_c = deeptest::perturbed(d);
    const auto t2 = std::chrono::steady_clock::now();
    const auto want = deeptest::colours(d, want_c);
    const auto got = deeptest::colours(d, got_c);
    const deeptest::Agreement a = deeptest::agreement(d, want, got);
    int periodic = 0;
    for (const auto& c : want_c) periodic += c.period != 0;
    std::printf("%s: %.4f equal%s, %d periodic; direct %.2f s, perturbed %.3f s\n", d.name.c_str(),
                a.equal, a.block_differs ? ", a 3x3 block differs" : "", periodic,
                std::chrono::duration<double>(t1 - t0).count(),
                std::chrono::duration<double>(t2 - t1).count());
    EXPECT_GE(a.equal, 0.999);
    EXPECT_FALSE(a.block_differs);
  }
}

// The workers' pixels, side by side in lanes (four in AVX2 registers where the CPU has them,
// and two in plain code), are exactly the pixels on their own.
TEST(Agreement, PixelsInLanesAreThePixelsOnTheirOwn) {
  for (const bool avx2 : {true, false}) {
    deep::allow_avx2 = avx2;
    for (const DeepView& d : views()) {
      if (d.maxx * d.maxy < 1000) continue;  // the deepest views: their direct pictures suffice
      SCOPED_TRACE(d.name + (avx2 ? ", AVX2 where the CPU has it" : ", plain code"));
      const auto alone = deeptest::perturbed(d), in_lanes = deeptest::in_lanes(d);
      for (size_t n = 0; n < alone.size(); ++n) {
        ASSERT_EQ(in_lanes[n].period, alone[n].period) << n;
        ASSERT_EQ(in_lanes[n].i, alone[n].i) << n;
      }
    }
  }
  deep::allow_avx2 = true;
}

// A reference beside a minibrot, not in it: the orbits of the pixels in the minibrot come back
// close to 0 every period, the reference's do not. Without rebasing, blocks of those pixels
// differ from the definition (a glitch); with rebasing none does.
TEST(Agreement, RebasingAvoidsTheGlitchesOfAReferenceBesideAMinibrot) {
  const auto m = deeptest::nucleus_near_i("1e-50", 127, 1024).value();
  mpfr_t beside;  // the nucleus and 3e-95, the minibrot a quarter of the way in from the left
  mpfr_init2(beside, 1024);
  mpfr_set_str(beside, m.first.c_str(), 10, MPFR_RNDN);
  mpfr_add_d(beside, beside, 3e-95, MPFR_RNDN);
  const std::string centre = RoundedText(beside, 120);
  mpfr_clear(beside);
  const DeepView d{"beside a minibrot", 20000, centre, m.second, "4e-95", "3e-95", 40, 30};
  const std::vector<int> want = deeptest::colours(d, deeptest::direct(d));
  const deeptest::Agreement without =
      deeptest::agreement(d, want, deeptest::colours(d, deeptest::perturbed<false>(d)));
  const deeptest::Agreement with =
      deeptest::agreement(d, want, deeptest::colours(d, deeptest::perturbed<true>(d)));
  std::printf("without rebasing %.4f equal, with %.4f\n", without.equal, with.equal);
  EXPECT_TRUE(without.block_differs);
  EXPECT_LT(without.equal, 0.999);
  EXPECT_FALSE(with.block_differs);
  EXPECT_GE(with.equal, 0.999);
}

// Inside a minibrot the orbits settle on its cycle far more closely than their distance from
// the reference: at the checkpoint of the period's lag, subtracting two orbit points of
// hardware numbers cannot tell their difference from none. Carried from the orbit's start as
// their own product, those differences resolve many such pixels, each as the definition
// classifies it; the others are left to precision P. Both kinds of differences: doubles, and
// FloatExp (those of views past double's range).
TEST(Agreement, CarriedLagDifferencesResolveWhatOrbitPointsCannot) {
  const auto m = deeptest::nucleus_near_i("1e-50", 127, 1024).value();
  const DeepView d{"minibrot 1e-95", 20000, m.first, m.second, "2e-95", "1.5e-95", 40, 30};
  const explorer::Frame<bigfloat> f = deeptest::frame_of(d);
  const mpfr_prec_t P = f.k.ONE.precision();
  const bigfloat nR = bigfloat::parse(m.first.c_str(), P),
                 nI = bigfloat::parse(m.second.c_str(), P);
  const deep::ReferenceOrbit nucleus =
      deep::ReferenceOrbit::of_nucleus(nR.get_mpfr(), nI.get_mpfr(), P, 127);
  ASSERT_TRUE(nucleus.periodic());
  const std::vector<explorer::Classification> want = deeptest::direct(d, f);
  auto check = [&]<class T>(T*) {
    SCOPED_TRACE((std::is_same_v<T, double> ? "double" : "FloatExp"));
    const deep::Perturbed<T> perturbed(
        nucleus, deep::to_number(FloatExp::of(f.k.eps1.get_mpfr()), static_cast<T*>(nullptr)),
        deep::to_number(FloatExp::of(f.k.eps.get_mpfr()), static_cast<T*>(nullptr)), d.max_iter);
    int unresolved = 0, resolved = 0;
    for (int iy = 1; iy < d.maxy; ++iy)
      for (int ix = 0; ix < d.maxx; ++ix) {
        const bigfloat cR = explorer::FathomVariant::real_of_column(ix, d.maxx, f.view);
        const bigfloat cI = explorer::FathomVariant::imag_of_row(iy, d.maxy, f.view);
        const auto first = perturbed.ended(
            deep::to_number(FloatExp::of((cR - nR).get_mpfr()), static_cast<T*>(nullptr)),
            deep::to_number(FloatExp::of((cI - nI).get_mpfr()), static_cast<T*>(nullptr)), nullptr);
        if (first.unresolved_lag == 0) continue;
        ++unresolved;
        EXPECT_EQ(first.unresolved_lag, 127);
        auto again = deep::Perturbed<T>::lane(first.dcR, first.dcI);
        perturbed.run_with_lag(again, first.unresolved_lag, nullptr);
        const std::optional<explorer::Classification> got = deep::Perturbed<T>::result(again);
        if (!got) continue;
        ++resolved;
        const explorer::Classification& w = want[static_cast<size_t>(iy * d.maxx + ix)];
        EXPECT_EQ(got->period, w.period) << ix << "," << iy;
        EXPECT_EQ(got->i, w.i) << ix << "," << iy;
      }
    std::printf(
        "%d pixels unresolved by orbit points, %d of them resolved by carried differences\n",
        unresolved, resolved);
    EXPECT_GE(unresolved, 500);
    EXPECT_GE(resolved * 8, unresolved);
  };
  check(static_cast<double*>(nullptr));
  check(static_cast<FloatExp*>(nullptr));
}

// Orbits at P bits near a minibrot close their cycle exactly, at the nucleus's period or a
// multiple of it, thousands of steps before a checkpoint whose lag the cycle divides finds them;
// in the lanes they are finished from that cycle. Each ends as stepped on alone: found at a later
// checkpoint, or out of iterations first (a cycle longer than every lag before max_iter).
TEST(Agreement, OrbitsAtPrecisionFinishedOnTheirCycleEndAsSteppedOn) {
  if (!lane_kernel::Available()) GTEST_SKIP() << "this CPU has no AVX-512 IFMA for the lanes";
  const auto m = deeptest::nucleus_near_i("1e-50", 127, 1024).value();
  const DeepView d{"minibrot 1e-95", 100000, m.first, m.second, "2e-95", "1.5e-95", 160, 120};
  const explorer::Frame<bigfloat> f = deeptest::frame_of(d);
  std::vector<explorer::Orbit<bigfloat>> alone, cycled;
  for (int n = 0; n < 24; ++n) {
    const int ix = (n * 53) % d.maxx, iy = (n * 37) % d.maxy;
    explorer::Classification c;
    explorer::Orbit<bigfloat> o;
    ASSERT_FALSE(explorer::classify_start<explorer::FathomVariant>(
        explorer::FathomVariant::real_of_column(ix, d.maxx, f.view),
        explorer::FathomVariant::imag_of_row(iy, d.maxy, f.view), d.max_iter, f.k, nullptr, c, o));
    alone.push_back(o);
    cycled.push_back(o);
  }
  for (explorer::Orbit<bigfloat>& o : alone) explorer::run_orbit(o, d.max_iter, f.k, nullptr);
  // Eight at a time, a lane refilled as soon as its orbit ends.
  std::vector<explorer::Orbit<bigfloat>*> running;
  size_t next = 0;
  while (next < cycled.size() || !running.empty()) {
    while (running.size() < deep::kPrecisionLanes && next < cycled.size())
      running.push_back(&cycled[next++]);
    const unsigned ended = deep::run_orbits_at_precision(
        static_cast<int>(running.size()), running.data(), d.max_iter, f.k, nullptr, 127);
    ASSERT_NE(ended, 0u);
    std::vector<explorer::Orbit<bigfloat>*> kept;
    for (size_t n = 0; n < running.size(); ++n)
      if (!((ended >> n) & 1)) kept.push_back(running[n]);
    running = kept;
  }
  int found = 0, ran_out = 0;
  for (size_t n = 0; n < alone.size(); ++n) {
    EXPECT_EQ(cycled[n].period, alone[n].period) << n;
    EXPECT_EQ(cycled[n].i, alone[n].i) << n;
    ++(alone[n].period != 0 ? found : ran_out);
  }
  EXPECT_GE(found, 12);
  EXPECT_GE(ran_out, 2);
}

}  // namespace
