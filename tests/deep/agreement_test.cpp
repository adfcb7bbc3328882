// FATHOM's perturbed pictures against the direct definition at the view's precision.
#include <gtest/gtest.h>

#include "tests/deep/agreement.h"

namespace {

using deeptest::DeepView;

const DeepView kViews[] = {
    {"boundary 1e-60", 3000, "-0.7436438870371587048", "0.1318259042053119763", "1e-60", "7.5e-61", 40, 30},
};

TEST(Agreement, PerturbedPicturesMatchTheDirectDefinition) {
  for (const DeepView& d : kViews) {
    SCOPED_TRACE(d.name);
    const auto want = deeptest::colours(d, deeptest::direct(d));
    const auto got = deeptest::colours(d, deeptest::perturbed(d));
    const deeptest::Agreement a = deeptest::agreement(d, want, got);
    std::printf("%s: %.4f equal%s\n", d.name.c_str(), a.equal, a.block_differs ? ", a 3x3 block differs" : "");
    EXPECT_GE(a.equal, 0.999);
    EXPECT_FALSE(a.block_differs);
  }
}

}  // namespace
