// One 240-bit Mandelbrot orbit step, written as the deep-zoom explorer writes it
//   tmp = zI*zI;  zI = TWO*zR*zI + cI;  absz = zR*zR + tmp;  zR = absz - TWO*tmp + cR;
// fused in mfloat's 240-bit kernel (what VELDRINE runs), in mfloat expressions (each operation
// in the kernel), in raw in-place MPFR calls (the floor of any MPFR wrapper), in mpreal and in
// Boost.Multiprecision's stack-allocated MPFR backend (mpreal's step is in mpreal_step.cpp).
// All compute the same numbers. The run ends with the time ratios.
#include <benchmark/benchmark.h>
#include <mpfr.h>
#include <unistd.h>

#include <algorithm>
#include <boost/multiprecision/mpfr.hpp>
#include <cstdio>
#include <limits>
#include <map>
#include <string>

#include "bench/multiprec/orbit_point.h"
#include "multiprec/fixed240_lanes.h"
#include "multiprec/mfloat.h"

namespace {

void MfloatStep(benchmark::State& state) {
  const mfloat TWO(2.0f), cR = atofm(kCR), cI = atofm(kCI);
  mfloat zR, zI, tmp, absz;
  for (auto _ : state) {
    tmp = zI * zI;
    zI = TWO * zR * zI + cI;
    absz = zR * zR + tmp;
    zR = absz - TWO * tmp + cR;
    benchmark::DoNotOptimize(zR);
  }
}

// The step VELDRINE runs: fused in the 240-bit kernel.
void KernelStep(benchmark::State& state) {
  const mfloat TWO(2.0f), cR = atofm(kCR), cI = atofm(kCI);
  mfloat zR = cR, zI = cI, absz;
  for (auto _ : state) {
    if (!orbit_step_240(zR, zI, absz, cR, cI, TWO)) state.SkipWithError("not in the kernel");
    benchmark::DoNotOptimize(zR);
  }
}

// Eight orbits side by side in the eight-lane kernel (what VELDRINE's workers run where the CPU
// has AVX-512 IFMA), 64 steps a call; the time is per orbit step.
void LanesStep(benchmark::State& state) {
  namespace lanes = fixed240::lanes;
  if (!lanes::Available()) {
    state.SkipWithError("no AVX-512 IFMA on this CPU");
    return;
  }
  constexpr int kSteps = 64;
  const mfloat cR = atofm(kCR), cI = atofm(kCI);
  lanes::Orbits o;
  for (int n = 0; n < lanes::kLanes; ++n) {
    // Eight points a little apart, each orbit with its own values.
    const mfloat shift = mfloat(n) * mfloat(0x1p-200L);
    const mfloat r = cR + shift, i = cI - shift;
    lanes::Set(o.cR, n, r.get_mpfr());
    lanes::Set(o.cI, n, i.get_mpfr());
    lanes::Set(o.zR, n, r.get_mpfr());
    lanes::Set(o.zI, n, i.get_mpfr());
  }
  for (auto _ : state) {
    const lanes::Run run = lanes::Steps(o, kSteps, lanes::kAll);
    if (run.steps != kSteps) state.SkipWithError("a lane left the kernel");
    benchmark::DoNotOptimize(o);
  }
  state.SetItemsProcessed(state.iterations() * kSteps * lanes::kLanes);
}

void RawMpfrStep(benchmark::State& state) {
  mpfr_t TWO, cR, cI, zR, zI, tmp, absz, t;
  mpfr_inits2(kPrec, TWO, cR, cI, zR, zI, tmp, absz, t, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(TWO, 2.0, MPFR_RNDN);
  mpfr_set_str(cR, kCR, 10, MPFR_RNDN);
  mpfr_set_str(cI, kCI, 10, MPFR_RNDN);
  mpfr_set_zero(zR, 1);
  mpfr_set_zero(zI, 1);
  for (auto _ : state) {
    mpfr_mul(tmp, zI, zI, MPFR_RNDN);
    mpfr_mul(t, TWO, zR, MPFR_RNDN);
    mpfr_mul(t, t, zI, MPFR_RNDN);
    mpfr_add(zI, t, cI, MPFR_RNDN);
    mpfr_mul(absz, zR, zR, MPFR_RNDN);
    mpfr_add(absz, absz, tmp, MPFR_RNDN);
    mpfr_mul(t, TWO, tmp, MPFR_RNDN);
    mpfr_sub(t, absz, t, MPFR_RNDN);
    mpfr_add(zR, t, cR, MPFR_RNDN);
    benchmark::DoNotOptimize(zR);
  }
  mpfr_clears(TWO, cR, cI, zR, zI, tmp, absz, t, static_cast<mpfr_ptr>(nullptr));
}

// 72 decimal digits give the backend at least 240 bits.
using BoostMpfr = boost::multiprecision::number<
    boost::multiprecision::mpfr_float_backend<72, boost::multiprecision::allocate_stack>>;

void BoostStackStep(benchmark::State& state) {
  const BoostMpfr TWO(2), cR(kCR), cI(kCI);
  BoostMpfr zR(0), zI(0), tmp, absz;
  for (auto _ : state) {
    tmp = zI * zI;
    zI = TWO * zR * zI + cI;
    absz = zR * zR + tmp;
    zR = absz - TWO * tmp + cR;
    benchmark::DoNotOptimize(zR);
  }
  state.counters["bits"] = static_cast<double>(mpfr_get_prec(zR.backend().data()));
}

BENCHMARK(KernelStep);
BENCHMARK(LanesStep);
BENCHMARK(MfloatStep);
BENCHMARK(RawMpfrStep);
BENCHMARK(BoostStackStep);

// Console output as usual, and the fastest time per step of each benchmark for the summary.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.run_name.function_name;
      // Per step: a benchmark that counts items takes that many steps an iteration.
      const auto items = r.counters.find("items_per_second");
      const double t = items == r.counters.end() ? r.GetAdjustedRealTime()
                                                 : 1e9 / static_cast<double>(items->second.value);
      auto [it, fresh] = best_.try_emplace(name, t);
      if (!fresh) it->second = std::min(it->second, t);
    }
  }
  double Best(const std::string& name) const {
    const auto it = best_.find(name);
    return it == best_.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
  }

 private:
  std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double raw = reporter.Best("RawMpfrStep"), mf = reporter.Best("MfloatStep");
  const double kernel = reporter.Best("KernelStep"), lanes = reporter.Best("LanesStep");
  const double mpreal = reporter.Best("MprealStep"), boost = reporter.Best("BoostStackStep");
  std::printf(
      "240-bit orbit step, fastest run: eight lanes %.1f ns, kernel %.1f ns, mfloat %.1f ns, "
      "raw MPFR %.1f ns, mpreal %.0f ns, Boost stack %.0f ns\n",
      lanes, kernel, mf, raw, mpreal, boost);
  std::printf("raw MPFR/eight lanes = %.2f (goal >= 6)  kernel/eight lanes = %.2f\n", raw / lanes,
              kernel / lanes);
  std::printf(
      "raw MPFR/kernel = %.2f (goal >= 3)  raw MPFR/mfloat = %.2f  mpreal/mfloat = %.2f  "
      "Boost stack/mfloat = %.2f  mpreal/raw MPFR = %.2f\n",
      raw / kernel, raw / mf, mpreal / mf, boost / mf, mpreal / raw);
  return 0;
}
