// Drawing speed of the explorers: the bare orbit step, one thread classifying every pixel of
// a view, and the whole program drawing it with one worker and with one per hardware thread.
// Prints the ratios the goals are stated in.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "explorer/morvante.h"
#include "multiprec/veldrine.h"
#include "period4/pelskaro.h"
#include "platform/testing/runner.h"

namespace {

struct ViewArgs {
  const char* name;
  std::vector<std::string> args;
  long double centerR, centerI, deltaR, deltaI;
  int32_t max_iter;
  int maxx, maxy;
};

const ViewArgs kDefault{"default", {}, -0.75L, 0, 1.5L, 1.125L, 16384, 320, 200};
const ViewArgs kTry{"try",    {"8640", "-0.7835", "0.1455", "0.008", "0.006", "320", "240", "0.75"},
                    -0.7835L, 0.1455L,
                    0.008L,   0.006L,
                    8640,     320,
                    240};

const ViewArgs kTryLarge{
    "try-1024", {"8640", "-0.7835", "0.1455", "0.008", "0.006", "1024", "768", "0.75"},
    -0.7835L,   0.1455L,
    0.008L,     0.006L,
    8640,       1024,
    768};

// Long double orbit steps, as the general path does them, on a point that never escapes.
void BM_OrbitStep(benchmark::State& state) {
  long double zR = 0, zI = 0, tmp, absz;
  const long double cR = -0.1L, cI = 0.65L, TWO = 2;
  for (auto _ : state) {
    for (int n = 0; n < 1000; ++n) {
      tmp = zI * zI;
      zI = TWO * zR * zI + cI;
      absz = zR * zR + tmp;
      zR = absz - TWO * tmp + cR;
    }
    benchmark::DoNotOptimize(zR);
    benchmark::DoNotOptimize(absz);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_OrbitStep);

double orbit_step_ns() {
  long double zR = 0, zI = 0, tmp, absz = 0;
  const long double cR = -0.1L, cI = 0.65L, TWO = 2;
  const int n = 20000000;
  const auto t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < n; ++k) {
    tmp = zI * zI;
    zI = TWO * zR * zI + cI;
    absz = zR * zR + tmp;
    zR = absz - TWO * tmp + cR;
  }
  benchmark::DoNotOptimize(absz);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
         n;
}

// One thread classifying every pixel in scan order: seconds and the total counted iterations.
std::pair<double, uint64_t> classify_all(const ViewArgs& v) {
  using explorer::MorvanteVariant;
  const auto k = MorvanteVariant::constants();
  const long double TWO = 2;
  explorer::View<long double> view{v.centerR, v.centerI, v.deltaR, v.deltaI, TWO};
  uint64_t iterations = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int iy = 1; iy < v.maxy; ++iy) {
    const long double cI = MorvanteVariant::imag_of_row(iy, static_cast<int16_t>(v.maxy), view);
    for (int ix = 0; ix < v.maxx; ++ix) {
      const long double cR =
          MorvanteVariant::real_of_column(ix, static_cast<int16_t>(v.maxx), view);
      iterations +=
          static_cast<uint64_t>(explorer::classify<MorvanteVariant>(cR, cI, v.max_iter, k).i);
    }
  }
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), iterations};
}

// The whole program drawing a view until it waits for a key after the three tones, with
// `workers` look-ahead threads; timed inside the child, from start-up to the end.
double draw_once(pc::testing::RunFunction run, const char* name, const ViewArgs& v,
                 unsigned workers) {
  const auto r = pc::testing::run(
      [&] {
        explorer::worker_count = workers;
        const auto t0 = std::chrono::steady_clock::now();
        pc::at_end([t0] {
          std::printf("\n%.6f\n",
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        });
        return pc::testing::call_program(run, name, v.args);
      },
      {.keys = {pc::testing::on_wait({27})}});
  return std::stod(r.out.substr(r.out.rfind('\n', r.out.size() - 2)));
}

// The best of five runs: the machine may be busy with other work.
double draw_seconds(pc::testing::RunFunction run, const char* name, const ViewArgs& v,
                    unsigned workers) {
  double best = 1e9;
  for (int n = 0; n < 5; ++n) best = std::min(best, draw_once(run, name, v, workers));
  return best;
}

// What the machine itself gives: bare orbit steps on `threads` threads at once, as a speed-up
// over one thread. Shared or throttled cores keep it below the thread count.
double machine_speedup(unsigned threads) {
  auto seconds = [](unsigned n) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < n; ++i) pool.emplace_back([] { orbit_step_ns(); });
    for (std::thread& t : pool) t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  return threads * seconds(1) / seconds(threads);
}

void report() {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  const double step = orbit_step_ns();
  const double ceiling = machine_speedup(threads);
  std::printf(
      "\nbare long double orbit step: %.2f ns; hardware threads: %u; the machine's own "
      "speed-up for %u threads of bare steps: %.2f\n",
      step, threads, threads, ceiling);
  auto print_speedup = [&](double one, double all) {
    std::printf("with %u workers %.3f s: speed-up %.2f (%.2f per thread, %.2f of the machine's)\n",
                threads, all, one / all, one / all / threads, one / all / ceiling);
  };
  for (const ViewArgs* v : {&kDefault, &kTry, &kTryLarge}) {
    auto [classify_s, iterations] = classify_all(*v);
    for (int n = 0; n < 4; ++n) classify_s = std::min(classify_s, classify_all(*v).first);
    const double one = draw_seconds(morvante_run, "MORVANTE", *v, 1);
    const double all = draw_seconds(morvante_run, "MORVANTE", *v, threads);
    const double floor_s = iterations * step * 1e-9;
    std::printf(
        "MORVANTE %-8s %llu iterations; one thread classifying %.3f s (%.2fx the step "
        "floor); draw with 1 worker %.3f s (%.2fx the floor), ",
        v->name, static_cast<unsigned long long>(iterations), classify_s, classify_s / floor_s, one,
        one / floor_s);
    print_speedup(one, all);
  }
  const double p1 = draw_seconds(pelskaro_run, "PELSKARO", kDefault, 1);
  const double pn = draw_seconds(pelskaro_run, "PELSKARO", kDefault, threads);
  std::printf("PELSKARO default: 1 worker %.3f s, ", p1);
  print_speedup(p1, pn);
  const ViewArgs vel{"veldrine", {"256", "-0.7835", "0.1455", "0.008", "0.006", "160", "120"}};
  const double v1 = draw_seconds(veldrine_run, "VELDRINE", vel, 1);
  const double vn = draw_seconds(veldrine_run, "VELDRINE", vel, threads);
  std::printf("VELDRINE 256 iterations 160x120: 1 worker %.3f s, ", v1);
  print_speedup(v1, vn);
  // A deep view, 1e-40 wide around a point of the boundary: every value needs its 240 bits.
  const ViewArgs deep{
      "veldrine-deep",
      {"2000", "-0.74364388703715870475219150611477400000000000000001",
       "0.13182590420531197049313205638513900000000000000001", "1e-40", "7.5e-41", "160", "120"}};
  const double d1 = draw_seconds(veldrine_run, "VELDRINE", deep, 1);
  const double dn = draw_seconds(veldrine_run, "VELDRINE", deep, threads);
  std::printf("VELDRINE deep view, 2000 iterations 160x120: 1 worker %.3f s, ", d1);
  print_speedup(d1, dn);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  report();
  benchmark::Shutdown();
}
