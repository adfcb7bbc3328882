// The command lines of both tools: switches, help, missing and surplus names, and the names
// derived from the one given.
#include <gtest/gtest.h>

#include "tests/tools/fixtures.h"
#include "tools/tools.h"

namespace {

using namespace toolstest;
using pc::testing::exit_byte;

struct Case {
  std::vector<std::string> args;
  std::string out;  // after the banner
  // Held as the signed code; the tests pass it through exit_byte before comparing it with the
  // run's status.
  int status;
};

// Brackets each argument so that a failing row can be told from its neighbours: {"-v", "x.pcx"}
// gives [-v][x.pcx], and no arguments give an empty string.
std::string Describe(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "]";
  return s;
}

// Each row runs in a folder without files, so a name that passes the parsing ends in a "not found"
// message. The expected text also fixes precedence: three names give the plain help, even with a
// bad switch behind them, while two names or none give the error line first.
TEST(ZelvCommandLine, SwitchesHelpAndNames) {
  const std::string single = "Error: a single PCX or GIF filename must be specified\n";
  // Shared by the rows whose name comes down to PHOTO. Without a known extension at its end, the
  // last component is cut at its first dot, so Photo.tar.gz is sought as PHOTO.PCX and PHOTO.GIF;
  // a leading dot, as in .hidden, starts no extension.
  const std::string neither_photo = kPress + "Neither file PHOTO.PCX nor PHOTO.GIF found\n";
  // At 300 letters the name is longer than the 255 bytes common file systems allow, and the
  // message must still carry it whole, twice.
  const std::string long_name(300, 'q');
  const std::string long_upper(300, 'Q');
  const Case cases[] = {
      {{"?"}, kZelvHelp, -1},
      {{"?anything"}, kZelvHelp, -1},
      {{"-?"}, kZelvHelp, -1},
      {{"-?", "photo"}, kZelvHelp, -1},
      {{"photo", "?"}, kZelvHelp, -1},
      {{"-"}, kSwitchError + kZelvHelp, -1},
      {{"-x"}, kSwitchError + kZelvHelp, -1},
      {{"-h"}, kSwitchError + kZelvHelp, -1},
      {{"photo", "-c"}, kSwitchError + kZelvHelp, -1},
      {{}, single + kZelvHelp, -1},
      {{"-v"}, single + kZelvHelp, -1},
      {{"a", "b"}, single + kZelvHelp, -1},
      {{"a", "b", "c"}, kZelvHelp, -1},
      {{"a", "b", "c", "-x"}, kZelvHelp, -1},
      {{"photo"}, neither_photo, -2},
      {{"photo.bmp"}, neither_photo, -2},
      {{"-verbose", "photo"}, neither_photo, -2},
      {{"photo", "-V"}, neither_photo, -2},
      {{"Photo.tar.gz"}, neither_photo, -2},
      {{"pics.v2/cat"}, kPress + "Neither file PICS.V2/CAT.PCX nor PICS.V2/CAT.GIF found\n", -2},
      {{".hidden"}, kPress + "Neither file .HIDDEN.PCX nor .HIDDEN.GIF found\n", -2},
      {{"pics/.x"}, kPress + "Neither file PICS/.X.PCX nor PICS/.X.GIF found\n", -2},
      {{long_name},
       kPress + "Neither file " + long_upper + ".PCX nor " + long_upper + ".GIF found\n",
       -2},
      // Names with a known extension go to the library, which reports them missing.
      {{"a.pcx.gif"}, kPress + "GIF file: A.PCX.GIF not found\n", -2},
      {{"nothere.gif"}, kPress + "GIF file: NOTHERE.GIF not found\n", -2},
      {{"-v", "x.pcx"}, kPress + "PCX file: X.PCX not found\n", -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.args));
    const ToolRun run = RunTool(zelv_run, "ZELV", c.args, {});
    EXPECT_EQ(run.result.out, kZelvBanner + c.out);
    EXPECT_EQ(run.result.status, exit_byte(c.status));
    EXPECT_FALSE(run.result.graphics);
  }
}

// Unlike the viewer, the converter keeps the name's case in its messages and adds a lower-case
// .pcx where no extension was given. Of two names the last one counts: {"first", "missing"}
// reports missing.pcx.
TEST(TrambolCommandLine, SwitchesHelpAndNames) {
  const std::string required = "Error - PCX filename required\n";
  const Case cases[] = {
      {{"?"}, kTrambolHelp, 1},
      {{"?x"}, kTrambolHelp, 1},
      {{"-?"}, kTrambolHelp, 1},
      {{"-h"}, kTrambolHelp, 1},
      {{"-H"}, kTrambolHelp, 1},
      {{"-help", "a"}, kTrambolHelp, 1},
      {{"a", "-h"}, kTrambolHelp, 1},
      {{"-"}, kSwitchError + kTrambolHelp, 1},
      {{"-x"}, kSwitchError + kTrambolHelp, 1},
      {{"a", "-g"}, kSwitchError + kTrambolHelp, 1},
      {{}, required + kTrambolHelp, 1},
      {{"-c", "-v"}, required + kTrambolHelp, 1},
      {{"-Check", "-Verbose"}, required + kTrambolHelp, 1},
      {{"a", "b", "c"}, kTrambolHelp, 1},
      {{"missing"}, kPress + "PCX file: missing.pcx not found\n", -2},
      {{"Missing.PCX"}, kPress + "PCX file: Missing.PCX not found\n", -2},
      {{"first", "missing"}, kPress + "PCX file: missing.pcx not found\n", -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.args));
    const ToolRun run = RunTool(trambol_run, "TRAMBOL", c.args, {});
    EXPECT_EQ(run.result.out, kTrambolBanner + c.out);
    EXPECT_EQ(run.result.status, exit_byte(c.status));
    EXPECT_TRUE(run.paths.empty()) << "no file written";
  }
}

// The GIF takes the input name with the final extension of its last component replaced.
TEST(TrambolCommandLine, OutputNameKeepsTheBaseAndItsFolder) {
  // input is the file placed in the folder before the run, output the name that must appear beside
  // it.
  struct NameCase {
    std::vector<std::string> args;
    std::string input, output;
  };
  const NameCase cases[] = {
      {{"a"}, "a.pcx", "a.GIF"},
      {{"a.pcx"}, "a.pcx", "a.GIF"},
      {{"Mixed.Pcx"}, "Mixed.Pcx", "Mixed.GIF"},
      {{"a.b.pcx"}, "a.b.pcx", "a.b.GIF"},
      {{".pcx"}, ".pcx", ".pcx.GIF"},
      {{"pics/a.pcx"}, "pics/a.pcx", "pics/a.GIF"},
      {{"pics.v2/cat.pcx"}, "pics.v2/cat.pcx", "pics.v2/cat.GIF"},
      {{"my.dir/a"}, "my.dir/a.pcx", "my.dir/a.GIF"},
      {{"my.dir/.pcx"}, "my.dir/.pcx", "my.dir/.pcx.GIF"},
      {{"-c", "b", "a.pcx"}, "a.pcx", "a.GIF"},
  };
  const Bytes pcx = EncodePcx(TestPicture(6, 5));
  for (const NameCase& c : cases) {
    SCOPED_TRACE(Describe(c.args));
    const ToolRun run = RunTool(trambol_run, "TRAMBOL", c.args, {{c.input, pcx}});
    EXPECT_EQ(run.result.out, kTrambolBanner + kPress);
    EXPECT_EQ(run.result.status, 0);
    // The exact set shows that the input stays and that nothing but the GIF is added, so a
    // leftover temporary would fail the row.
    EXPECT_EQ(run.paths, (std::set<std::string>{c.input, c.output}));
  }
}

}  // namespace
