// Saves never lose a file: every kind of target, saved, with a failing write and killed
// mid-save, and what stays on disk; then the messages the writers give for a refused save.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "imagelib/gif.h"
#include "imagelib/image_files.h"
#include "imagelib/pcx.h"
#include "tests/support/image_support.h"

namespace imagetest {
namespace {

namespace fs = std::filesystem;
using imagefile::OutputFile;

const std::string kOld = "the old picture";
const std::string kNew(3000, 'n');  // less than a stdio buffer: a write fails only at the flush
constexpr uid_t kNobody = 65534;

void Put(const std::string& path, const std::string& text, mode_t mode = 0644) {
  WriteBytes(path, Bytes(text.begin(), text.end()));
  chmod(path.c_str(), mode);
}

// Everything under the working folder, hidden entries too, one line each in name order: a
// file's permissions and whether it holds the old, the new or other bytes; a link's target.
std::string Listing() {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    const std::string name = entry.path().lexically_relative(".");
    struct stat st;
    lstat(name.c_str(), &st);
    std::string line = name + " ";
    if (S_ISLNK(st.st_mode)) {
      line += "-> " + fs::read_symlink(name).string();
    } else if (S_ISREG(st.st_mode)) {
      const Bytes bytes = ReadBytes(name);
      const std::string text(bytes.begin(), bytes.end());
      char mode[8];
      std::snprintf(mode, sizeof mode, "%o", st.st_mode & 0777);
      line += std::string(mode) + (text == kOld ? " old" : text == kNew ? " new" : " other");
    } else {
      line += S_ISDIR(st.st_mode) ? "folder" : "special";
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// A folder of its own file system that has no inode left: a tmpfs in a mount namespace of
// this process. False where the process may not mount.
bool MakeFolderWithoutInodes(const std::string& folder) {
  mkdir(folder.c_str(), 0755);
  if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m,nr_inodes=16") != 0)
    return false;
  Put(folder + "/OUT.GIF", kOld);
  for (int i = 0;; ++i) {
    const std::string name = folder + "/filler" + std::to_string(i);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return errno == ENOSPC;
    close(fd);
  }
}

enum class Action { Save, FailingWrite, Kill };

// What a save did: made, or refused with Open's reason.
struct Outcome {
  bool saved = false;
  std::string refusal;
};

// Runs the action on `path` in a process of its own, as a user who may not write to the
// working folder when `unprivileged`.
Outcome Act(Action action, const std::string& path, bool unprivileged) {
  int reasons[2];
  if (pipe(reasons) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(reasons[0]);
    alarm(10);  // a save that blocks is killed by the alarm and shows as one that failed
    if (unprivileged && geteuid() == 0 && setresuid(kNobody, kNobody, kNobody) != 0) _exit(3);
    if (action == Action::FailingWrite) LimitFileSize(1000);
    OutputFile out;
    if (!out.Open(path)) {
      const std::string& why = out.Problem();
      _exit(write(reasons[1], why.data(), why.size()) >= 0 ? 1 : 4);
    }
    out.Write(reinterpret_cast<const BYTE*>(kNew.data()), kNew.size());
    if (action == Action::Kill) raise(SIGKILL);
    _exit(out.Commit() ? 0 : 2);
  }
  close(reasons[1]);
  Outcome outcome;
  char buffer[512];
  for (ssize_t n; (n = read(reasons[0], buffer, sizeof buffer)) > 0;)
    outcome.refusal.append(buffer, static_cast<size_t>(n));
  close(reasons[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.saved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return outcome;
}

struct Target {
  const char* name;
  std::function<bool()> make;  // false: this machine cannot make it
  std::string path;            // what is saved to
  bool unprivileged;           // saved by a user without write permission on the folder
  std::string after_save;      // the listing after a save; empty: the save is refused
  std::string refusal;         // the start of what Open says then
};

constexpr size_t kWithoutInodes = 5;  // the place in Targets() of the folder without inodes

std::vector<Target> Targets() {
  const std::string here = fs::current_path().string();
  return {
      {"regular file", [] { return Put("OUT.GIF", kOld, 0640), true; }, "OUT.GIF", false,
       "OUT.GIF 640 new\n", ""},
      {"no file yet", [] { return true; }, "OUT.GIF", false, "OUT.GIF 644 new\n", ""},
      {"symbolic link to a file",
       [] {
         mkdir("real", 0755);
         Put("real/target.gif", kOld, 0600);
         return symlink("real/target.gif", "OUT.GIF") == 0;
       },
       "OUT.GIF", false, "OUT.GIF -> real/target.gif\nreal folder\nreal/target.gif 600 new\n", ""},
      {"link to a link to nothing yet",
       [] { return symlink("second", "OUT.GIF") == 0 && symlink("made.gif", "second") == 0; },
       "OUT.GIF", false, "OUT.GIF -> second\nmade.gif 644 new\nsecond -> made.gif\n", ""},
      {"folder without write permission",
       [] {
         Put("OUT.GIF", kOld, 0666);  // the file itself could be written in place
         return chmod(".", geteuid() == 0 ? 0755 : 0555) == 0;
       },
       "OUT.GIF", true, "", "no temporary file can be made in " + here + ": Permission denied"},
      {"folder without inodes", [] { return MakeFolderWithoutInodes("full"); }, "full/OUT.GIF",
       false, "", "no temporary file can be made in " + here + "/full: No space left on device"},
      {"FIFO", [] { return mkfifo("OUT.GIF", 0644) == 0; }, "OUT.GIF", false, "",
       "it is a FIFO, not a regular file"},
      {"link to a device", [] { return symlink("/dev/null", "OUT.GIF") == 0; }, "OUT.GIF", false,
       "", "it is a character device, not a regular file"},
      {"folder", [] { return mkdir("OUT.GIF", 0755) == 0; }, "OUT.GIF", false, "",
       "it is a folder, not a regular file"},
  };
}

// Each case runs in a fresh folder and prints only what differs from what it expects.
// The target `t` of Targets() under every action, each in a fresh folder that prints only
// what differs from what it expects. False when this machine cannot make the target.
bool EveryActionKeepsTheOldFileOrTheWholeNewOne(size_t t, std::string& why) {
  const struct {
    const char* name;
    Action action;
  } actions[] = {{"save", Action::Save},
                 {"failing write", Action::FailingWrite},
                 {"killed mid-save", Action::Kill}};
  for (const auto& action : actions) {
    const pc::testing::Result r = pc::testing::run([&] {
      const Target target = Targets()[t];
      if (!target.make()) {
        std::printf("%s cannot be made here: %s", target.name, std::strerror(errno));
        return 77;
      }
      const std::string before = Listing();
      const Outcome outcome = Act(action.action, target.path, target.unprivileged);
      chmod(".", 0755);
      const bool made = action.action == Action::Save && !target.after_save.empty();
      if (outcome.saved != made) std::printf("saved: %d\n", outcome.saved);
      if (outcome.refusal != target.refusal) std::printf("refused: %s\n", outcome.refusal.c_str());
      if (const std::string after = Listing(); after != (made ? target.after_save : before))
        std::printf("before:\n%safter:\n%s", before.c_str(), after.c_str());
      return 0;
    });
    SCOPED_TRACE(std::string(Targets()[t].name) + ", " + action.name);
    if (r.status == 77) {
      why = r.out;
      return false;
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
  }
  return true;
}

TEST(Save, EveryTargetKeepsTheOldFileOrTheWholeNewOne) {
  for (size_t t = 0; t < Targets().size(); ++t) {
    if (t == kWithoutInodes) continue;
    std::string why;
    EXPECT_TRUE(EveryActionKeepsTheOldFileOrTheWholeNewOne(t, why)) << why;
  }
}

// A folder of its own file system, made in a mount namespace: a container may not allow it.
TEST(Save, AFolderWithoutInodesKeepsTheOldFile) {
  std::string why;
  if (!EveryActionKeepsTheOldFileOrTheWholeNewOne(kWithoutInodes, why)) GTEST_SKIP() << why;
}

// Where the file system has no unnamed files, a named temporary takes their place; one left
// by a killed save is removed by the next save, unless the program that made it still runs.
TEST(Save, NamedTemporariesOfKilledSavesAreRemoved) {
  const pc::testing::Result r = pc::testing::run([] {
    Put(".imagelib-1-5.tmp", "init's own");  // process 1 runs
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
      OutputFile out;
      out.Open("OUT.GIF", OutputFile::Temporary::Named);
      out.Write(reinterpret_cast<const BYTE*>(kNew.data()), kNew.size());
      raise(SIGKILL);
    }
    waitpid(pid, nullptr, 0);
    std::printf("after the kill:\n%s", Listing().c_str());
    OutputFile out;
    const bool opened = out.Open("OUT.GIF", OutputFile::Temporary::Named);
    out.Write(reinterpret_cast<const BYTE*>(kOld.data()), kOld.size());
    std::printf("after a save: %d\n", opened && out.Commit());
    std::printf("%s", Listing().c_str());
    return 0;
  });
  ASSERT_EQ(r.status, 0);
  const size_t at = r.out.find("after a save");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_TRUE(std::regex_search(r.out.substr(0, at),
                                std::regex(R"(\n\.imagelib-[0-9]+-[0-9]+\.tmp 644 other\n)")))
      << "the killed save's temporary is there: " << r.out;
  EXPECT_EQ(r.out.substr(at), "after a save: 1\n.imagelib-1-5.tmp 644 other\nOUT.GIF 644 old\n");
}

// The writers' messages for a refused save: the GIF writer's own line, then why on standard
// error; the PCX writer's line names the folder and the cause.
TEST(Save, RefusedSavesSayWhy) {
  const pc::testing::Result gif = pc::testing::run([] {
    ShowOnScreen(Solid(4, 4, 1), 4, 4);
    mkfifo("OUT.GIF", 0644);
    WriteGIFFile("OUT.GIF", 4, 4, 4, 4, 0, 0);
    return 0;
  });
  EXPECT_EQ(gif.status, pc::testing::exit_byte(-8));
  EXPECT_EQ(gif.out, "Could not open output GIF file\n");
  EXPECT_EQ(gif.err, "Could not save OUT.GIF: it is a FIFO, not a regular file\n");

  const pc::testing::Result pcx = pc::testing::run([] {
    ShowOnScreen(Solid(4, 4, 1), 4, 4);
    mkdir("pics", 0755);
    Put("pics/OUT.PCX", kOld, 0666);
    chmod("pics", 0555);
    chmod("..", 0777);  // where the run's record is written at the end
    if (geteuid() == 0 && setresuid(kNobody, kNobody, kNobody) != 0) return 3;
    const std::string folder = fs::current_path() / "pics";
    std::printf("%s\n", folder.c_str());
    WritePCXFile("pics/OUT.PCX", 4, 4);
    return 0;
  });
  EXPECT_EQ(pcx.status, pc::testing::exit_byte(-2));
  const std::string folder = pcx.out.substr(0, pcx.out.find('\n'));
  EXPECT_EQ(pcx.out, folder +
                         "\nCould not open output PCX file pics/OUT.PCX: no temporary file "
                         "can be made in " +
                         folder + ": Permission denied\n");
}

}  // namespace
}  // namespace imagetest
