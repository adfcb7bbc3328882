// The orbit step in mpreal. Built with MPFR_USE_NO_MACRO: mpreal.h does not compile against
// the macro versions of MPFR 4.2's accessors.
#include <benchmark/benchmark.h>
#include <mpreal.h>

#include "bench/multiprec/orbit_point.h"

namespace {

void MprealStep(benchmark::State& state) {
  mpfr::mpreal::set_default_prec(kPrec);
  const mpfr::mpreal TWO(2.0), cR(kCR), cI(kCI);
  mpfr::mpreal zR(0), zI(0), tmp, absz;
  for (auto _ : state) {
    tmp = zI * zI;
    zI = TWO * zR * zI + cI;
    absz = zR * zR + tmp;
    zR = absz - TWO * tmp + cR;
    benchmark::DoNotOptimize(zR);
  }
}

BENCHMARK(MprealStep);

}  // namespace
