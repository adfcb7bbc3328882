// The engine's public steps: a session drawn and saved without the idle loop, and two
// sessions one after the other in one process, each drawing what the program draws alone.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "explorer/engine.h"
#include "explorer/morvante.h"
#include "multiprec/veldrine.h"
#include "platform/testing/runner.h"

namespace {

using pc::testing::on_wait;
using pc::testing::Result;

// The settings the command line `args` gives the variant.
template <class V>
explorer::Settings<typename V::Real> settings_of(const std::string& name,
                                                 std::vector<std::string> args) {
  args.insert(args.begin(), name);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return explorer::parse_settings<V>(static_cast<int>(argv.size()), argv.data());
}

// Draws the view of `args` in a session of its own and saves it as GIF and PCX under
// `prefix`; false when the drawing was not complete.
template <class V>
bool draw_and_save(const char* name, const std::vector<std::string>& args,
                   const std::string& prefix, const char* gif, const char* pcx) {
  explorer::Explorer<V> session(settings_of<V>(name, args));
  session.start();
  if (session.draw()) return false;
  session.save(true);
  session.save(false);
  return std::rename(gif, (prefix + gif).c_str()) == 0 &&
         std::rename(pcx, (prefix + pcx).c_str()) == 0;
}

// What the program itself saves with g and p once the picture is complete.
Result saved_by_program(pc::testing::RunFunction run, const char* name,
                        const std::vector<std::string>& args) {
  return pc::testing::run_program(run, name, args, {.keys = {on_wait({'g', 'p', 27})}});
}

const std::vector<std::string> kSmall = {"64", "-0.75", "0.1", "1.5", "1.125", "64", "48"};
// A larger mode: the second session's screen must be opened at its own size.
const std::vector<std::string> kLarge = {"96", "-0.7", "0.3", "0.2", "0.15", "700", "500"};
const std::vector<std::string> kDeep = {
    "200", "-0.7436438870371587", "0.1318259042053119", "1e-20", "7.5e-21", "80", "60"};

TEST(Session, DrawsAndSavesWithoutTheIdleLoop) {
  const Result r = pc::testing::run([] {
    return draw_and_save<explorer::MorvanteVariant>("morvante", kSmall, "session-", "MORVANTE.GIF",
                                                    "MORVANTE.PCX")
               ? 0
               : 2;
  });
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.tones.empty()) << "saving through the session plays no key tones";
  EXPECT_TRUE(r.out.empty()) << "no exit report: the program did not end through it";
  const Result program = saved_by_program(morvante_run, "MORVANTE", kSmall);
  ASSERT_EQ(program.files.count("MORVANTE.GIF"), 1u);
  EXPECT_EQ(r.files.at("session-MORVANTE.GIF"), program.files.at("MORVANTE.GIF"));
  EXPECT_EQ(r.files.at("session-MORVANTE.PCX"), program.files.at("MORVANTE.PCX"));
}

TEST(Session, TwoSessionsOneAfterTheOtherDrawWhatEachProgramDraws) {
  const Result r = pc::testing::run([] {
    const bool ok = draw_and_save<explorer::MorvanteVariant>("morvante", kSmall, "first-",
                                                             "MORVANTE.GIF", "MORVANTE.PCX") &&
                    draw_and_save<explorer::MorvanteVariant>("morvante", kLarge, "second-",
                                                             "MORVANTE.GIF", "MORVANTE.PCX") &&
                    draw_and_save<explorer::VeldrineVariant>("veldrine", kDeep, "third-",
                                                             "VELDRINE.GIF", "VELDRINE.PCX");
    return ok ? 0 : 2;
  });
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  struct Expected {
    const char* prefix;
    pc::testing::RunFunction run;
    const char* name;
    const std::vector<std::string>* args;
    const char* file;
  };
  for (const Expected& e : {Expected{"first-", morvante_run, "MORVANTE", &kSmall, "MORVANTE"},
                            Expected{"second-", morvante_run, "MORVANTE", &kLarge, "MORVANTE"},
                            Expected{"third-", veldrine_run, "VELDRINE", &kDeep, "VELDRINE"}}) {
    SCOPED_TRACE(e.prefix);
    const Result program = saved_by_program(e.run, e.name, *e.args);
    for (const char* ext : {".GIF", ".PCX"}) {
      const std::string file = std::string(e.file) + ext;
      ASSERT_EQ(program.files.count(file), 1u);
      EXPECT_EQ(r.files.at(e.prefix + file), program.files.at(file)) << file;
    }
  }
}

}  // namespace

namespace {

// The workers follow the CPUs the process may use: its affinity mask, and a CPU quota of its
// cgroup or of one above it.
TEST(Workers, OnePerUsableCpu) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("cgroup." + std::to_string(getpid()));
  const std::filesystem::path own = root / "slice" / "app";
  std::filesystem::create_directories(own);
  const Result r = pc::testing::run([&] {
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(0, &two);
    CPU_SET(1, &two);
    if (sched_setaffinity(0, sizeof two, &two) != 0) return 10;
    if (explorer::usable_cpus(own.string()) != 2) return 11;
    std::ofstream(root / "slice" / "cpu.max") << "150000 100000\n";  // 1.5 CPUs, above
    if (explorer::usable_cpus(own.string()) != 2) return 12;
    std::ofstream(own / "cpu.max") << "50000 100000\n";  // half a CPU: still one worker
    if (explorer::usable_cpus(own.string()) != 1) return 13;
    std::ofstream(own / "cpu.max") << "max 100000\n";
    std::ofstream(root / "slice" / "cpu.max") << "max 100000\n";
    CPU_ZERO(&two);
    CPU_SET(0, &two);
    if (sched_setaffinity(0, sizeof two, &two) != 0) return 14;
    return explorer::usable_cpus(own.string()) == 1 ? 0 : 15;
  });
  std::filesystem::remove_all(root);
  EXPECT_EQ(r.status, 0);
}

}  // namespace

namespace {

// "complete" shows as the last pixel is plotted; the tones follow it.
TEST(Session, CompleteBeforeTheTones) {
  // The close button 50 ms into the first tone (drawing takes no time on the virtual clock).
  const Result r = pc::testing::run_program(
      morvante_run, "MORVANTE", {"16", "-0.75", "0", "1.5", "1.125", "16", "10"},
      {.keys = {pc::testing::at_time(50, {pc::testing::kCloseButton})}});
  EXPECT_EQ(r.status, 1);
  ASSERT_FALSE(r.statuses.empty());
  EXPECT_EQ(r.statuses.back(), "complete");
  EXPECT_LE(r.tones.size(), 1u) << "ended during the first tone";
}

}  // namespace

namespace {

// --help and --version alone print and end with status 0, before any window.
TEST(Session, HelpAndVersion) {
  const Result help = pc::testing::run_program(morvante_run, "MORVANTE", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: morvante [max_iter [x_center [y_center", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("\nMAX_ITER   16384        1        2^31"), std::string::npos);
  EXPECT_TRUE(help.statuses.empty()) << "nothing was drawn";
  const Result version = pc::testing::run_program(veldrine_run, "VELDRINE", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "VELDRINE version 0.12\n");
  // With more arguments "--help" is the first number of the command line, as ever.
  const Result numbers =
      pc::testing::run_program(morvante_run, "MORVANTE", {"--help", "0", "0", "1", "1", "4", "3"},
                               {.keys = {pc::testing::on_wait({27})}});
  EXPECT_EQ(numbers.status, 1);
}

}  // namespace
