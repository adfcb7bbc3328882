#include "multiprec/lane_kernel.h"

// Each precision's code is in a translation unit of its own (lane_kernel_impl.h).
namespace lane_kernel {

namespace {

bool turned_off = false;

}  // namespace

void TurnOff(bool off) {
  turned_off = off;
}

bool Available() {
#if defined(__x86_64__)
  static const bool cpu = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512ifma");
  }();
  return cpu && !turned_off;
#else
  return false;
#endif
}

}  // namespace lane_kernel
