/*
 * Silences standard output and turns a failed property into an abort, which a fuzzer records as a
 * crash.
 */
#include "fuzz/harness.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void Init() {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) Fail("cannot silence stdout");
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz target: %s\n", what);
  std::abort();
}

}  // namespace fuzz
