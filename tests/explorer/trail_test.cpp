// The trail of views: a view the user reaches is written as it starts drawing, on standard
// error and in the history file, and again however the program ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "explorer/morvante.h"
#include "explorer/trail.h"
#include "platform/testing/runner.h"
#include "tests/support/views.h"

namespace {

using pc::testing::at_once;
using pc::testing::KeyStep;
using pc::testing::on_wait;
using pc::testing::Result;

constexpr int kEsc = 27;
// Every pixel takes seconds (orbits in the neck at -0.75 + 1e-8 i), so the program is still
// drawing the zoomed view when it is told to end.
const std::vector<std::string> kSlow = {"2147483647", "-0.75", "1e-8", "2e-17", "1e-9", "64", "48"};

TEST(Trail, EveryEndingWritesTheViewInForce) {
  const std::string kSaveRefused =
      "Could not save MORVANTE.GIF: it is a folder, not a regular file\n";
  const struct {
    const char* name;
    std::vector<KeyStep> keys;  // after the zoom
    int signal;                 // sent 300 ms after the start, when not 0
    int status;
    std::string between;  // on standard error between the two lines of the view
  } endings[] = {
      {"Escape", {at_once({kEsc})}, 0, 1, ""},
      {"Enter in cursor mode", {at_once({0, 72}), on_wait({13})}, 0, 1, ""},
      {"the close button", {at_once({0, 72}), on_wait({pc::testing::kCloseButton})}, 0, 1, ""},
      {"a failed save", {at_once({'g'})}, 0, pc::testing::exit_byte(-8), kSaveRefused},
      {"SIGINT", {}, SIGINT, 1, ""},
      {"SIGTERM", {}, SIGTERM, 1, ""},
      {"SIGHUP", {}, SIGHUP, 1, ""},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    std::vector<KeyStep> keys = {pc::testing::mouse_at_once({pc::testing::wheel_down(40, 10)})};
    keys.insert(keys.end(), ending.keys.begin(), ending.keys.end());
    const Result r = pc::testing::run(
        [&] {
          mkdir("MORVANTE.GIF", 0755);  // a save there is refused
          if (ending.signal != 0)
            std::thread([signal = ending.signal] {
              std::this_thread::sleep_for(std::chrono::milliseconds(300));
              kill(getpid(), signal);
            }).detach();
          return pc::testing::call_program(morvante_run, "MORVANTE", kSlow);
        },
        {.keys = keys});
    EXPECT_EQ(r.status, ending.status);
    const std::vector<std::string> view = testsupport::last_view_line(r.err);
    ASSERT_EQ(view.size(), 9u) << r.err;
    EXPECT_EQ(view[4], "4e-17") << "the zoomed view";
    const std::string line =
        r.err.substr(testsupport::kAgain.size(), r.err.find('\n') + 1 - testsupport::kAgain.size());
    const std::string again = testsupport::kAgain + line;
    EXPECT_EQ(r.err, again + ending.between + again) << "as it starts, then at the end";
    EXPECT_EQ(r.views, line) << "the history file";
    if (ending.status == 1) {
      EXPECT_NE(r.out.find("Thank you for using MORVANTE"), std::string::npos) << "the report";
    }
  }
}

// The history keeps the latest views only.
TEST(Trail, TheHistoryKeepsTheLatestViews) {
  const Result r = pc::testing::run([] {
    for (int n = 0; n < explorer::kKeptViews + 5; ++n) explorer::keep_view(std::to_string(n));
    return 0;
  });
  EXPECT_EQ(std::count(r.views.begin(), r.views.end(), '\n'), explorer::kKeptViews);
  EXPECT_EQ(r.views.substr(0, 2), "5\n");
  EXPECT_TRUE(r.views.ends_with("\n2004\n"));
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), explorer::kKeptViews + 5);
}

}  // namespace
