// Runs an explorer with a given number of look-ahead workers, for tests that compare what
// one worker and many draw.
#pragma once

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "explorer/engine.h"
#include "platform/testing/runner.h"

namespace testsupport {

// "All the workers": one per hardware thread, and at least four on a small machine.
inline unsigned all_workers() {
  return std::max(4u, std::thread::hardware_concurrency());
}

inline pc::testing::Result run_with_workers(unsigned workers, pc::testing::RunFunction fn,
                                            const std::string& name,
                                            const std::vector<std::string>& args,
                                            const pc::testing::Script& script) {
  return pc::testing::run(
      [&] {
        explorer::worker_count = workers;
        return pc::testing::call_program(fn, name, args);
      },
      script);
}

}  // namespace testsupport
