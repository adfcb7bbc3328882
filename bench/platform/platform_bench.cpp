// Cost per pixel of the pixel paths: the graphics call putpixel, and the video layer's
// SetPixelValue / GetPixelValue (one video BIOS request each). The window is never refreshed
// on these paths; they run under the headless front end here.
#include <benchmark/benchmark.h>

#include "imagelib/vga.h"
#include "platform/graphics.h"

namespace {

void BM_putpixel(benchmark::State& state) {
  SelectVideoMode(1024, 768, 1);
  int x = 0, y = 0;
  for (auto _ : state) {
    pc::putpixel(x, y, x ^ y);
    if (++x == 1024) x = 0, y = (y + 1) % 768;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_putpixel);

void BM_SetPixelValue(benchmark::State& state) {
  SelectVideoMode(1024, 768, 1);
  unsigned x = 0, y = 0;
  for (auto _ : state) {
    SetPixelValue(x, y, x ^ y);
    if (++x == 1024) x = 0, y = (y + 1) % 768;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetPixelValue);

void BM_GetPixelValue(benchmark::State& state) {
  SelectVideoMode(1024, 768, 1);
  unsigned x = 0, y = 0, sum = 0;
  for (auto _ : state) {
    sum += GetPixelValue(x, y);
    if (++x == 1024) x = 0, y = (y + 1) % 768;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPixelValue);

}  // namespace

BENCHMARK_MAIN();
