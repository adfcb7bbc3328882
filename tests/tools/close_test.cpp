// The window's close button ends a tool at once, as Enter ends it once the picture is shown:
// back to text mode, status 0, at whichever wait it comes.
#include <gtest/gtest.h>

#include "tests/tools/fixtures.h"
#include "tools/tools.h"

namespace {

using namespace toolstest;
using pc::testing::kCloseButton;
using pc::testing::on_wait;
using pc::testing::Result;

struct Case {
  const char* name;
  pc::testing::RunFunction run;
  std::vector<std::string> args;
  bool shown;  // the picture was on the screen when the close came
};

TEST(CloseButton, EndsAToolAsEnterDoes) {
  const Picture picture = TestPicture(37, 23);
  const std::map<std::string, std::vector<uint8_t>> files = {{"PIC.GIF", SystemGif(picture)},
                                                             {"pic.pcx", EncodePcx(picture)}};
  const Case cases[] = {
      {"zelv, picture shown", zelv_run, {"PIC.GIF"}, true},
      {"zelv -v, at the report's wait", zelv_run, {"-v", "PIC.GIF"}, false},
      {"trambol -c, picture shown", trambol_run, {"-c", "pic.pcx"}, true},
      {"trambol -v, at the report's wait", trambol_run, {"-v", "pic.pcx"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Standard input holds an Enter for every wait: only the close ends the report's wait
    // before the picture is shown.
    const Result closed = pc::testing::run_program(
        c.run, "TOOL", c.args,
        {.keys = {on_wait({kCloseButton})}, .stdin_text = "\n\n\n", .files = files});
    EXPECT_EQ(closed.status, 0);
    EXPECT_FALSE(closed.graphics) << "text mode at the end";
    EXPECT_EQ(closed.plotted != 0, c.shown);
    EXPECT_EQ(closed.out.find("Error"), std::string::npos) << closed.out;
    if (c.run == trambol_run) {
      EXPECT_EQ(closed.files.count("pic.GIF"), c.shown ? 1u : 0u);
    }
  }
}

}  // namespace
