// Drawing speed of the explorers: bare orbit steps with 1 to 4 orbits side by side, the
// machine's own speed-up for one thread per hardware thread, and the whole programs drawing
// views with one worker and with one per hardware thread. Prints the ratios the goals are
// stated in, all measured in this one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "explorer/lookahead.h"
#include "explorer/morvante.h"
#include "multiprec/fixed240_lanes.h"
#include "multiprec/veldrine.h"
#include "period4/pelskaro.h"
#include "platform/testing/runner.h"

namespace {

// The most orbits a worker runs side by side.
constexpr int kMaxLanes = 2;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// `steps` bare 80-bit orbit steps, as the general path does them, in N orbits side by side
// on points of the main cardioid (they never escape and stay normal numbers). Seconds.
template <int N>
double bare_steps_seconds(long steps) {
  long double zR[N], zI[N], absz[N], cR[N], cI[N];
  const long double TWO = 2;
  for (int n = 0; n < N; ++n) {
    zR[n] = zI[n] = absz[n] = 0;
    cR[n] = -0.5L - n * 1e-5L;
    cI[n] = 0.5L;
  }
  const auto t0 = Clock::now();
  for (long s = 0; s < steps / N; ++s) {
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n) explorer::orbit_step(zR[n], zI[n], absz[n], cR[n], cI[n], TWO);
    bool inside = true;
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n) inside &= absz[n] < 4.0L;
    if (!inside) break;
  }
  const double s = seconds_since(t0);
  for (int n = 0; n < N; ++n) benchmark::DoNotOptimize(zR[n]);
  return s;
}

template <int N>
void BM_BareSteps(benchmark::State& state) {
  for (auto _ : state) bare_steps_seconds<N>(10000);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK_TEMPLATE(BM_BareSteps, 1);
BENCHMARK_TEMPLATE(BM_BareSteps, 2);
BENCHMARK_TEMPLATE(BM_BareSteps, 3);
BENCHMARK_TEMPLATE(BM_BareSteps, 4);

constexpr long kSteps = 50'000'000;

// Nanoseconds per step with `lanes` orbits side by side, best of three.
double bare_step_ns(int lanes) {
  double best = 1e9;
  for (int r = 0; r < 3; ++r) {
    double s = 0;
    switch (lanes) {
      case 1:
        s = bare_steps_seconds<1>(kSteps);
        break;
      case 2:
        s = bare_steps_seconds<2>(kSteps);
        break;
      case 3:
        s = bare_steps_seconds<3>(kSteps);
        break;
      default:
        s = bare_steps_seconds<4>(kSteps);
        break;
    }
    best = std::min(best, s);
  }
  return best * 1e9 / kSteps;
}

// What the machine itself gives: the same bare steps (2 lanes, as the workers run them) on
// `threads` threads at once, as a speed-up over one thread; best of three each. Shared or
// throttled cores keep it below the thread count.
double machine_speedup(unsigned threads) {
  auto best_seconds = [](unsigned n) {
    double best = 1e9;
    for (int r = 0; r < 3; ++r) {
      const auto t0 = Clock::now();
      std::vector<std::thread> pool;
      for (unsigned i = 0; i < n; ++i) pool.emplace_back([] { bare_steps_seconds<2>(kSteps); });
      for (std::thread& t : pool) t.join();
      best = std::min(best, seconds_since(t0));
    }
    return best;
  };
  const double one = best_seconds(1);
  return threads * one / best_seconds(threads);
}

// Starting and stopping the workers of one picture that has nothing to draw. Microseconds.
double lookahead_start_us(unsigned workers) {
  double best = 1e9;
  for (int r = 0; r < 20; ++r) {
    const auto t0 = Clock::now();
    explorer::LookAhead ahead(1, workers,
                              [](uint64_t first, uint64_t, const explorer::Interrupt&,
                                 explorer::LookAhead& out) { out.publish(first, {}, true); });
    ahead.stop();
    best = std::min(best, seconds_since(t0));
  }
  return best * 1e6;
}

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
const ViewArgs kHeavy{"heavy",  {"50000", "-1.2561", "0.3820", "0.002", "0.0015", "640", "480"},
                      -1.2561L, 0.3820L,
                      0.002L,   0.0015L,
                      50000,    640,
                      480};

// The counted iterations of every pixel of a view (one thread per hardware thread).
uint64_t view_iterations(const ViewArgs& v) {
  using explorer::MorvanteVariant;
  const auto k = MorvanteVariant::constants();
  const explorer::View<long double> view{v.centerR, v.centerI, v.deltaR, v.deltaI};
  std::atomic<uint64_t> total{0};
  std::atomic<int> next_row{1};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
    pool.emplace_back([&] {
      for (int iy; (iy = next_row++) < v.maxy;) {
        const long double cI = MorvanteVariant::imag_of_row(iy, static_cast<int16_t>(v.maxy), view);
        uint64_t row = 0;
        for (int ix = 0; ix < v.maxx; ++ix) {
          const long double cR =
              MorvanteVariant::real_of_column(ix, static_cast<int16_t>(v.maxx), view);
          row +=
              static_cast<uint64_t>(explorer::classify<MorvanteVariant>(cR, cI, v.max_iter, k).i);
        }
        total += row;
      }
    });
  for (std::thread& t : pool) t.join();
  return total;
}

// The general path of a view's pixels (every `row_step`-th row) run as a worker runs it, in
// `lanes` lanes refilled as their points end: nanoseconds per counted iteration.
double lanes_ns_per_iteration(const ViewArgs& v, int row_step, int lanes) {
  using explorer::MorvanteVariant;
  using explorer::Orbit;
  const auto k = MorvanteVariant::constants();
  const explorer::View<long double> view{v.centerR, v.centerI, v.deltaR, v.deltaI};
  std::vector<Orbit<long double>> starts;
  for (int iy = 1; iy < v.maxy; iy += row_step) {
    const long double cI = MorvanteVariant::imag_of_row(iy, static_cast<int16_t>(v.maxy), view);
    for (int ix = 0; ix < v.maxx; ++ix) {
      const long double cR =
          MorvanteVariant::real_of_column(ix, static_cast<int16_t>(v.maxx), view);
      explorer::Classification out;
      Orbit<long double> o;
      if (!explorer::classify_start<MorvanteVariant>(cR, cI, v.max_iter, k, nullptr, out, o))
        starts.push_back(o);
    }
  }
  Orbit<long double> orbit[kMaxLanes];
  Orbit<long double>* orbits[kMaxLanes];
  for (int n = 0; n < kMaxLanes; ++n) orbits[n] = &orbit[n];
  uint64_t iterations = 0;
  size_t next = 0;
  int busy = 0;
  const auto t0 = Clock::now();
  for (;;) {
    while (busy < lanes && next < starts.size()) orbit[busy++] = starts[next++];
    if (busy == 0) break;
    const unsigned ended = explorer::run_orbits<kMaxLanes>(busy, orbits, v.max_iter, k, nullptr);
    int kept = 0;
    for (int n = 0; n < busy; ++n) {
      if (ended & (1u << n))
        iterations += static_cast<uint64_t>(orbit[n].i);
      else
        orbit[kept++] = orbit[n];
    }
    busy = kept;
  }
  return seconds_since(t0) * 1e9 / static_cast<double>(iterations);
}

// The whole program drawing a view until it waits for a key after the three tones, with
// `workers` look-ahead threads (VELDRINE's with one orbit at a time when `one_orbit`); timed
// inside the child, from start-up to the end.
double draw_once(pc::testing::RunFunction run, const char* name,
                 const std::vector<std::string>& args, unsigned workers, bool one_orbit = false) {
  const auto r = pc::testing::run(
      [&] {
        explorer::worker_count = workers;
        fixed240::lanes::TurnOff(one_orbit);
        const auto t0 = Clock::now();
        pc::at_end([t0] { std::printf("\n%.6f\n", seconds_since(t0)); });
        return pc::testing::call_program(run, name, args);
      },
      {.keys = {pc::testing::on_wait({27})}});
  return std::stod(r.out.substr(r.out.rfind('\n', r.out.size() - 2)));
}

// The best of a few runs: the machine may be busy with other work.
double draw_seconds(pc::testing::RunFunction run, const char* name,
                    const std::vector<std::string>& args, unsigned workers,
                    bool one_orbit = false) {
  double best = draw_once(run, name, args, workers, one_orbit);
  const int runs = best > 1 ? 3 : 5;
  for (int n = 1; n < runs; ++n)
    best = std::min(best, draw_once(run, name, args, workers, one_orbit));
  return best;
}

// One worker against all of them, with the machine's own speed-up measured just before and
// just after the run with all workers (other work on the machine comes and goes); returns the
// single-worker seconds.
double print_speedup(unsigned threads, pc::testing::RunFunction run, const char* name,
                     const char* view, const std::vector<std::string>& args) {
  const double one = draw_seconds(run, name, args, 1);
  const double before = machine_speedup(threads);
  const double all = draw_seconds(run, name, args, threads);
  const double ceiling = (before + machine_speedup(threads)) / 2;
  std::printf(
      "%s %-8s 1 worker %.3f s; %u workers %.4f s: speed-up %.2f, %.2f of the machine's %.2f\n",
      name, view, one, threads, all, one / all, one / all / ceiling, ceiling);
  return one;
}

void report() {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::printf("\nbare 80-bit orbit steps on one thread, ns per step:");
  double fastest = 1e9;
  int fastest_lanes = 0;
  for (int lanes = 1; lanes <= 4; ++lanes) {
    const double ns = bare_step_ns(lanes);
    std::printf(" %d lane%s %.2f;", lanes, lanes == 1 ? "" : "s", ns);
    if (ns < fastest) fastest = ns, fastest_lanes = lanes;
  }
  std::printf(" fastest %.2f ns (%d lanes)\n", fastest, fastest_lanes);
  for (const auto& [v, row_step] : {std::pair{&kTryLarge, 4}, std::pair{&kHeavy, 16}}) {
    std::printf("the general path of the %s view as a worker runs it, ns per iteration:", v->name);
    for (int lanes = 1; lanes <= kMaxLanes; ++lanes)
      std::printf(" %d lane%s %.2f;", lanes, lanes == 1 ? "" : "s",
                  lanes_ns_per_iteration(*v, row_step, lanes));
    std::printf("\n");
  }
  std::printf("starting and stopping the workers of a picture: %.0f us with 1, %.0f us with %u\n",
              lookahead_start_us(1), lookahead_start_us(threads), threads);

  for (const ViewArgs* v : {&kDefault, &kTry, &kTryLarge, &kHeavy}) {
    const uint64_t iterations = view_iterations(*v);
    const double one = print_speedup(threads, morvante_run, "MORVANTE", v->name, v->args);
    const double floor_s = static_cast<double>(iterations) * fastest * 1e-9;
    std::printf(
        "MORVANTE %-8s %llu iterations x fastest step = %.3f s; 1 worker takes %.2f x that\n",
        v->name, static_cast<unsigned long long>(iterations), floor_s, one / floor_s);
  }
  print_speedup(threads, pelskaro_run, "PELSKARO", "default", {});
  print_speedup(threads, pelskaro_run, "PELSKARO", "heavy", kHeavy.args);
  print_speedup(threads, veldrine_run, "VELDRINE", "try",
                {"256", "-0.7835", "0.1455", "0.008", "0.006", "160", "120"});
  // A deep view, 1e-40 wide around a point of the boundary: every value needs its 240 bits.
  const std::vector<std::string> deep = {"2000",
                                         "-0.74364388703715870475219150611477400000000000000001",
                                         "0.13182590420531197049313205638513900000000000000001",
                                         "1e-40",
                                         "7.5e-41",
                                         "160",
                                         "120"};
  print_speedup(threads, veldrine_run, "VELDRINE", "deep", deep);
  if (fixed240::lanes::Available()) {
    // Eight orbits a worker in the AVX-512 lanes against one at a time, taken in turn.
    for (const unsigned workers : {1u, threads}) {
      double alone = 1e9, lanes = 1e9;
      for (int run = 0; run < 3; ++run) {
        alone = std::min(alone, draw_seconds(veldrine_run, "VELDRINE", deep, workers, true));
        lanes = std::min(lanes, draw_seconds(veldrine_run, "VELDRINE", deep, workers));
      }
      std::printf(
          "VELDRINE deep     %u worker%s: one orbit at a time %.3f s, eight lanes %.3f s: %.2fx\n",
          workers, workers == 1 ? "" : "s", alone, lanes, alone / lanes);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  report();
  benchmark::Shutdown();
}
