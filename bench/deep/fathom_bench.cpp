// FATHOM side by side in one run: against the direct definition (the same views drawn by
// perturbation and by iterating every pixel at the view's precision with MPFR, and with the
// whole-limb kernel, on all hardware threads, the time of the reference orbit beside); with and
// without its skipped steps (the time of the reference orbit and the table beside); and its time
// per iteration against MORVANTE's on one worker, its lanes in AVX2 registers and in plain code;
// its orbit step at P bits in the lane kernel, the whole-limb kernel and MPFR's calls, alone and
// as the pixels inside a minibrot take it; and those pixels finished from the cycle they close at
// P bits or stepped on. `fathom_bench direct skips lanes limbs cycles` runs the parts named, all
// when none is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "deep/precision_lanes.h"
#include "explorer/morvante.h"
#include "multiprec/lane_kernel.h"
#include "tests/deep/agreement.h"

namespace {

using Clock = std::chrono::steady_clock;
using deeptest::DeepView;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

uint64_t iterations(const std::vector<explorer::Classification>& c) {
  uint64_t n = 0;
  for (const auto& x : c) n += static_cast<uint64_t>(x.i);
  return n;
}

// FATHOM's and MORVANTE's pixels as one worker of a drawing classifies them (FATHOM's
// perturbed pixels four side by side in AVX2 registers, or two in plain code; MORVANTE's
// orbits two side by side), nanoseconds per counted iteration; the renderers made before.
double fathom_ns_per_iteration(const DeepView& d, bool avx2) {
  deep::allow_avx2 = avx2;
  const deep::PerturbationRenderer<explorer::FathomVariant> r(deeptest::frame_of(d));
  const auto t0 = Clock::now();
  const uint64_t n = iterations(
      deeptest::by_workers(r, static_cast<uint64_t>(d.maxx) * static_cast<uint64_t>(d.maxy), 1));
  deep::allow_avx2 = true;
  return seconds_since(t0) * 1e9 / static_cast<double>(n);
}

// FATHOM's pixels one at a time on one thread.
double fathom_alone_ns_per_iteration(const DeepView& d) {
  const deep::PerturbationRenderer<explorer::FathomVariant> r(deeptest::frame_of(d));
  uint64_t n = 0;
  const auto t0 = Clock::now();
  for (int iy = 0; iy < d.maxy; ++iy)
    for (int ix = 0; ix < d.maxx; ++ix) n += static_cast<uint64_t>(r.pixel(ix, iy).i);
  return seconds_since(t0) * 1e9 / static_cast<double>(n);
}

double morvante_ns_per_iteration(int16_t maxx, int16_t maxy) {
  using explorer::MorvanteVariant;
  const explorer::View<long double> v{-1.2561L, 0.3820L, 0.002L, 0.0015L};
  const explorer::DirectRenderer<MorvanteVariant> r(
      {v, maxx, maxy, 50000, MorvanteVariant::constants()});
  const auto t0 = Clock::now();
  const uint64_t n = iterations(
      deeptest::by_workers(r, static_cast<uint64_t>(maxx) * static_cast<uint64_t>(maxy - 1), 1));
  return seconds_since(t0) * 1e9 / static_cast<double>(n);
}

// The fastest of a few runs of f (as many as fit in about a second, at most five; one when a
// run takes longer), so that a short drawing is not measured on a moment the machine is busy.
template <class F>
double fastest_seconds(F f) {
  double best = 1e30, spent = 0;
  for (int run = 0; run < 5 && spent < 1; ++run) {
    const auto t0 = Clock::now();
    f();
    const double s = seconds_since(t0);
    best = std::min(best, s);
    spent += s;
  }
  return best;
}

void compare(const DeepView& d) {
  const explorer::Frame<bigfloat> frame = deeptest::frame_of(d);
  const double reference = fastest_seconds([&] {
    const deep::ReferenceOrbit ref(frame.view.centerR.get_mpfr(), frame.view.centerI.get_mpfr(),
                                   frame.k.ONE.precision(), static_cast<size_t>(d.max_iter) + 2);
  });
  // Both drawings from the view's numbers, read once (as a zoom gives them, without text).
  std::vector<explorer::Classification> fast, slow;
  const double perturbed = fastest_seconds(
      [&] { fast = deeptest::in_lanes(d, frame, std::thread::hardware_concurrency()); });
  // The direct definition as the tests' oracle computes it, on MPFR's calls, and with the
  // whole-limb kernel FATHOM's own P-bit pixels use.
  const double direct = fastest_seconds([&] { slow = deeptest::direct(d, frame); });
  const double direct_kernel = fastest_seconds([&] { deeptest::direct(d, frame, true); });
  const deeptest::Agreement a =
      deeptest::agreement(d, deeptest::colours(d, slow), deeptest::colours(d, fast));
  std::printf(
      "%-22s %3dx%-3d P=%-5ld %9llu iterations: direct %8.3f s (%7.3f s in the whole-limb "
      "kernel), FATHOM %7.3f s (reference orbit %.3f s): %6.1fx faster (%5.1fx); %.4f of pixels "
      "equal\n",
      d.name.c_str(), d.maxx, d.maxy, static_cast<long>(frame.k.ONE.precision()),
      static_cast<unsigned long long>(iterations(slow)), direct, direct_kernel, perturbed,
      reference, direct / perturbed, direct_kernel / perturbed, a.equal);
}

// FATHOM with and without skipped steps on all workers, the time to make the renderer (the
// reference orbit, and the table of skips) beside.
void compare_skips(const DeepView& d) {
  const unsigned workers = std::thread::hardware_concurrency();
  auto t0 = Clock::now();
  const deep::PerturbationRenderer<explorer::FathomVariant> r(deeptest::frame_of(d));
  const double made = seconds_since(t0);
  const deep::ReferenceOrbit& ref = *r.reference();
  t0 = Clock::now();
  const auto with = deeptest::in_lanes(d, workers);
  const double skipping = seconds_since(t0);
  t0 = Clock::now();
  const auto without = deeptest::in_lanes<false>(d, workers);
  const double stepping = seconds_since(t0);
  const deeptest::Agreement a =
      deeptest::agreement(d, deeptest::colours(d, without), deeptest::colours(d, with));
  std::printf(
      "%-32s %3dx%-3d max_iter %7d %11llu iterations: reference orbit (%zu points%s) and table "
      "%.3f s; steps %8.3f s, skips %7.3f s: %5.1fx faster; %.4f of pixels equal\n",
      d.name.c_str(), d.maxx, d.maxy, d.max_iter,
      static_cast<unsigned long long>(iterations(without)), ref.size(),
      ref.periodic() ? ", a nucleus" : "", made, stepping, skipping, stepping / skipping, a.equal);
}

// One orbit step at P bits, in the whole-limb kernel or in MPFR's calls: nanoseconds, the best
// of a few runs of a point of the main cardioid.
double orbit_step_ns(mpfr_prec_t P, bool kernel) {
  allow_whole_limbs = kernel;
  const bigfloat cR = bigfloat::parse("-0.51234567890123456789012345678901", P),
                 cI = bigfloat::parse("0.50123456789012345678901234567891", P), TWO(2.0L, P);
  double best = 1e9;
  for (int run = 0; run < 7; ++run) {
    bigfloat zR = cR, zI = cI, absz(0.0L, P);
    const int steps = 20000;
    const auto t0 = Clock::now();
    for (int n = 0; n < steps; ++n) explorer::orbit_step(zR, zI, absz, cR, cI, TWO);
    best = std::min(best, seconds_since(t0) * 1e9 / steps);
  }
  allow_whole_limbs = true;
  return best;
}

// One orbit step at P bits of eight orbits side by side in the lane kernel, per orbit:
// nanoseconds, the best of a few runs of eight points of the main cardioid; 0 without the
// kernel for P.
double lanes_step_ns(mpfr_prec_t P) {
  double best = 0;
  lane_kernel::ForPrecision(P, [&](auto precision) {
    constexpr long kP = precision.value;
    lane_kernel::Orbits<kP> o;
    const bigfloat cR = bigfloat::parse("-0.51234567890123456789012345678901", P),
                   cI = bigfloat::parse("0.50123456789012345678901234567891", P);
    best = 1e9;
    for (int run = 0; run < 7; ++run) {
      for (int n = 0; n < lane_kernel::kLanes; ++n) {
        lane_kernel::Set<kP>(o.cR, n, cR.get_mpfr());
        lane_kernel::Set<kP>(o.cI, n, cI.get_mpfr());
        lane_kernel::Set<kP>(o.zR, n, cR.get_mpfr());
        lane_kernel::Set<kP>(o.zI, n, cI.get_mpfr());
      }
      const int steps = 20000;
      const auto t0 = Clock::now();
      const lane_kernel::Run done = lane_kernel::Steps<kP>(o, steps, lane_kernel::kAll);
      best = std::min(best, seconds_since(t0) * 1e9 / (done.steps * lane_kernel::kLanes));
    }
    return true;
  });
  return best;
}

// Whether two drawings classify every pixel alike.
bool same_pixels(const std::vector<explorer::Classification>& a,
                 const std::vector<explorer::Classification>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.period == y.period && x.i == y.i;
  });
}

// A view whose pixels mostly lie inside a minibrot, iterated at P bits: all workers, in the lane
// kernel, one orbit at a time in the whole-limb kernel, and on MPFR's calls.
void compare_limbs(const DeepView& d) {
  const unsigned workers = std::thread::hardware_concurrency();
  struct Way {
    bool lanes, kernel;
    double seconds;
    std::vector<explorer::Classification> pixels;
  } ways[] = {{true, true, 0, {}}, {false, true, 0, {}}, {false, false, 0, {}}};
  for (Way& w : ways) {
    lane_kernel::TurnOff(!w.lanes);
    allow_whole_limbs = w.kernel;
    const auto t0 = Clock::now();
    w.pixels = deeptest::in_lanes(d, workers);
    w.seconds = seconds_since(t0);
  }
  lane_kernel::TurnOff(false);
  allow_whole_limbs = true;
  std::printf(
      "%-22s %3dx%-3d max_iter %7d: MPFR's calls %7.3f s, whole-limb kernel %7.3f s, eight "
      "lanes %7.3f s: %.2fx and %.2fx faster; %s\n",
      d.name.c_str(), d.maxx, d.maxy, d.max_iter, ways[2].seconds, ways[1].seconds, ways[0].seconds,
      ways[2].seconds / ways[0].seconds, ways[1].seconds / ways[0].seconds,
      same_pixels(ways[1].pixels, ways[0].pixels) && same_pixels(ways[2].pixels, ways[0].pixels)
          ? "every pixel equal"
          : "PIXELS DIFFER");
}

// A view inside a minibrot on all workers, its pixels at P bits finished from the cycle they
// close and stepped to the checkpoint that finds it.
void compare_cycles(const DeepView& d) {
  const unsigned workers = std::thread::hardware_concurrency();
  double seconds[2];
  std::vector<explorer::Classification> pixels[2];
  for (const bool finish : {true, false}) {
    deep::allow_cycle_finish = finish;
    const auto t0 = Clock::now();
    pixels[finish] = deeptest::in_lanes(d, workers);
    seconds[finish] = seconds_since(t0);
  }
  deep::allow_cycle_finish = true;
  std::printf(
      "%-22s %3dx%-3d max_iter %7d: stepped to the checkpoint %7.3f s, finished on the cycle "
      "%7.3f s: %.2fx faster; %s\n",
      d.name.c_str(), d.maxx, d.maxy, d.max_iter, seconds[false], seconds[true],
      seconds[false] / seconds[true],
      same_pixels(pixels[0], pixels[1]) ? "every pixel equal" : "PIXELS DIFFER");
}

// The parts asked for on the command line (direct, skips, lanes, limbs, cycles); all when none
// is.
void report(const std::set<std::string>& parts) {
  auto wanted = [&parts](const char* part) { return parts.empty() || parts.count(part) > 0; };
  const auto m100 = deeptest::nucleus_near_i("1e-50", 127, 1024).value();
  const DeepView views[] = {
      {"Misiurewicz i 1e-100", 5000, "0", "1", "1e-100", "7.5e-101", 160, 120},
      {"boundary 1e-100", 5000, "-0.74364388703715870475219150611477445893569010188284510827341",
       "0.13182590420531197049313205638513928156730522071347655349715", "1e-100", "7.5e-101", 160,
       120},
      {"minibrot 1e-95", 20000, m100.first, m100.second, "2e-95", "1.5e-95", 160, 120},
      {"Misiurewicz i 1e-300", 5000, "0", "1", "1e-300", "7.5e-301", 160, 120},
      {"Misiurewicz i 1e-1000", 10000, "0", "1", "1e-1000", "7.5e-1001", 64, 48},
  };
  if (wanted("direct"))
    for (const DeepView& d : views) compare(d);
  const std::string cuspR =
      "7.4760221887742835239732590217183501497122017982961028157060483271213930948531180960050755"
      "123199074547904536148e-53";
  const std::string cuspI =
      "1.000000000000000000000000000000000000000000000000000149823674283442409397668975383369344330"
      "4394416707024247317";
  for (const DeepView& d : {
           DeepView{"beside a minibrot's cusp 4e-109", 1000000, cuspR, cuspI, "4.23e-109",
                    "3.17e-109", 640, 480},
           DeepView{"beside a minibrot's cusp 4e-109", 1000, cuspR, cuspI, "4.23e-109", "3.17e-109",
                    640, 480},
           DeepView{"minibrot 1e-95", 1000000, m100.first, m100.second, "2e-95", "1.5e-95", 160,
                    120},
           DeepView{"Misiurewicz i 1e-300", 100000, "0", "1", "1e-300", "7.5e-301", 160, 120},
       })
    if (wanted("skips")) compare_skips(d);
  for (const DeepView& d : {views[0], views[1], views[3]}) {
    if (!wanted("lanes")) break;
    // Each the fastest of three runs, taken in turn, so that a busy moment of the machine
    // falls on no one of them alone.
    double morvante = 1e30, four = 1e30, two = 1e30, alone = 1e30;
    for (int run = 0; run < 3; ++run) {
      morvante = std::min(morvante, morvante_ns_per_iteration(160, 120));
      four = std::min(four, fathom_ns_per_iteration(d, true));
      two = std::min(two, fathom_ns_per_iteration(d, false));
      alone = std::min(alone, fathom_alone_ns_per_iteration(d));
    }
    std::printf(
        "one worker, ns per iteration: FATHOM %-22s %5.2f in lanes (%5.2f two in plain code, "
        "%5.2f one pixel at a time), MORVANTE %.2f: %.2fx (plain code %.2fx)\n",
        d.name.c_str(), four, two, alone, morvante, four / morvante, two / morvante);
  }
  if (wanted("limbs")) {
    for (const mpfr_prec_t P : {128, 448, 1088, 1280}) {
      const double mpfr = orbit_step_ns(P, false), kernel = orbit_step_ns(P, true),
                   lanes = lanes_step_ns(P);
      std::printf(
          "one orbit step at %4ld bits: MPFR's calls %6.1f ns, whole-limb kernel %6.1f ns: "
          "%.2fx; eight lanes %5.1f ns an orbit: %.2fx\n",
          static_cast<long>(P), mpfr, kernel, mpfr / kernel, lanes, mpfr / lanes);
    }
    for (const mpfr_prec_t P : {448, 1088}) {
      const bigfloat cR = bigfloat::parse("-0.743643887037158704752191506114774", P),
                     cI = bigfloat::parse("0.131825904205311970493132056385139", P);
      double seconds[2];
      for (const bool kernel : {false, true}) {
        allow_whole_limbs = kernel;
        const auto t0 = Clock::now();
        const deep::ReferenceOrbit ref(cR.get_mpfr(), cI.get_mpfr(), P, 200000);
        seconds[kernel] = seconds_since(t0);
      }
      allow_whole_limbs = true;
      std::printf(
          "a reference orbit of 200000 points at %4ld bits: MPFR's calls %.3f s, whole-limb "
          "kernel %.3f s: %.2fx\n",
          static_cast<long>(P), seconds[false], seconds[true], seconds[false] / seconds[true]);
    }
    compare_limbs(
        {"minibrot 1e-95", 100000, m100.first, m100.second, "2e-95", "1.5e-95", 160, 120});
  }
  if (wanted("cycles"))
    for (const int32_t max_iter : {100000, 1000000})
      compare_cycles(
          {"minibrot 1e-95", max_iter, m100.first, m100.second, "2e-95", "1.5e-95", 160, 120});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  report({argv + 1, argv + argc});
  benchmark::Shutdown();
}
