// Cost of the period-4 test per point over the default view, next to the cost of one orbit
// step of the escape iteration, so the test reads as "worth N orbit steps".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "period4/period4.h"

namespace {

struct GridPoint {
  long double cR, cI;
};

// The default view -2.25..0.75 x -1.125..1.125 at 320 x 240 points.
const std::vector<GridPoint>& DefaultView() {
  static const std::vector<GridPoint> grid = [] {
    std::vector<GridPoint> g;
    const int w = 320, h = 240;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        g.push_back({-2.25L + 3.0L * x / (w - 1), -1.125L + 2.25L * y / (h - 1)});
    return g;
  }();
  return grid;
}

void BM_OutPeriod4(benchmark::State& state) {
  const auto& grid = DefaultView();
  for (auto _ : state) {
    int inside = 0;
    for (const GridPoint& p : grid) inside += out_period_4(p.cR, p.cI) == 0;
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * grid.size()));
}
BENCHMARK(BM_OutPeriod4)->Unit(benchmark::kMillisecond);

// The explorer's orbit step with its escape test, up to 256 steps per point.
void BM_OrbitStep(benchmark::State& state) {
  const auto& grid = DefaultView();
  const long double TWO = 2, FOUR = 4;
  long steps = 0;
  for (auto _ : state) {
    for (const GridPoint& p : grid) {
      long double zR = 0, zI = 0, absz = 0, tmp;
      long i = 0;
      while (i < 256 && absz < FOUR) {
        tmp = zI * zI;
        zI = TWO * zR * zI + p.cI;
        absz = zR * zR + tmp;
        zR = absz - TWO * tmp + p.cR;
        i++;
      }
      steps += i;
      benchmark::DoNotOptimize(zR);
    }
  }
  state.SetItemsProcessed(steps);
}
BENCHMARK(BM_OrbitStep)->Unit(benchmark::kMillisecond);

// Console output, keeping each benchmark's nanoseconds per item for the side-by-side figures.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns_per_item;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const auto rate = r.counters.find("items_per_second");
      if (rate != r.counters.end() && rate->second.value > 0)
        ns_per_item[r.benchmark_name()] = 1e9 / rate->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& ns = reporter.ns_per_item;
  if (ns.count("BM_OutPeriod4") && ns.count("BM_OrbitStep")) {
    const double point = ns["BM_OutPeriod4"];
    const double step = ns["BM_OrbitStep"];
    printf("period-4 test: %.1f ns/point over the default view\n", point);
    printf("orbit step:    %.2f ns/step\n", step);
    printf("ratio: one period-4 test costs %.0f orbit steps\n", point / step);
  }
  benchmark::Shutdown();
  return 0;
}
