// Files the fuzz campaigns found (fuzz/crashes/<target>/), shown by the readers as whole
// programs would: the stated status and message, no signal, no hang.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "imagelib/gif.h"
#include "imagelib/pcx.h"
#include "platform/testing/runner.h"

namespace {

using pc::testing::exit_byte;
using pc::testing::Result;

std::vector<uint8_t> Finding(const std::string& target, const std::string& name) {
  std::ifstream in(std::string(IMAGETEST_DIR) + "/../../fuzz/crashes/" + target + "/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in.good()) << target << "/" << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FindingCase {
  const char* target;  // gif_display or pcx_display
  const char* file;
  int status;
  std::string out;
  std::function<void(const Result&)> check = nullptr;
};

const std::vector<FindingCase>& Findings() {
  static const std::vector<FindingCase> cases = {
      // The tables and the file were left behind by an end in the middle of the display.
      {"gif_display", "leak_tables_after_failed_display.gif", exit_byte(-16),
       "Error undefined code in GIF image data\n"},
      // NumOfPlanes 0 with a 13352 x 49346 image: every line is empty, yet each was drawn over
      // the full width, 659 million pixel calls. A file of no plane is refused now.
      {"pcx_display", "timeout_no_planes_13352x49346.pcx", exit_byte(-12),
       "Error PCX file in.pcx holds 0 planes of 8 bits per pixel; only 1 plane of 8 bits per "
       "pixel is supported\n"},
  };
  return cases;
}

TEST(FuzzFindings, ShownAsStated) {
  for (const FindingCase& c : Findings()) {
    SCOPED_TRACE(c.file);
    pc::testing::Script script;
    const bool gif = std::string(c.target) == "gif_display";
    const std::string name = gif ? "in.gif" : "in.pcx";
    script.files[name] = Finding(c.target, c.file);
    script.timeout_s = 60;
    const Result r = pc::testing::run(
        [&] {
          if (gif)
            DisplayGIFFile(name.c_str(), 0);
          else
            DisplayPCXFile(name.c_str(), 0);
          return 0;
        },
        script);
    ASSERT_EQ(r.signal, 0);
    EXPECT_FALSE(r.stalled);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    if (c.check) c.check(r);
  }
}

}  // namespace
