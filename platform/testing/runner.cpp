/*
 * Forks a child to run a piece of code under the headless front end and gathers what it did into a
 * Result. Control starts in run: the parent fills a temporary folder, the child redirects its
 * standard streams and runs the body, and the parent waits before it reads anything. The child's
 * state in memory is lost when it ends, so it passes back through a binary record file. That
 * record has no tags: write_record and read_record must handle the same fields in the same order.
 */
#include "platform/testing/runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/console.h"

namespace fs = std::filesystem;

namespace pc::testing {

KeyStep at_once(std::vector<int> codes) {
  return {When::AtOnce, 0, std::move(codes)};
}
KeyStep after_pixels(uint64_t pixels, std::vector<int> codes) {
  return {When::AfterPixels, pixels, std::move(codes)};
}
KeyStep on_wait(std::vector<int> codes) {
  return {When::OnWait, 0, std::move(codes)};
}
// The mouse builders leave the key codes empty and fill the field after them.
KeyStep mouse_at_once(std::vector<MouseEvent> events) {
  return {When::AtOnce, 0, {}, std::move(events)};
}
KeyStep mouse_after_pixels(uint64_t pixels, std::vector<MouseEvent> events) {
  return {When::AfterPixels, pixels, {}, std::move(events)};
}
KeyStep mouse_on_wait(std::vector<MouseEvent> events) {
  return {When::OnWait, 0, {}, std::move(events)};
}
MouseEvent left_click(int x, int y) {
  return {MouseButton::Left, x, y};
}
MouseEvent right_click(int x, int y) {
  return {MouseButton::Right, x, y};
}
MouseEvent wheel_up(int x, int y) {
  return {MouseButton::WheelUp, x, y};
}
MouseEvent wheel_down(int x, int y) {
  return {MouseButton::WheelDown, x, y};
}
KeyStep at_time(uint64_t ms, std::vector<int> codes) {
  return {When::AtTime, 0, std::move(codes), {}, ms};
}

namespace {

// The child's record of its end, read back by the parent.
void write_record(const std::string& path, const HeadlessFrontEnd& fe, int status) {
  // A test may have limited the size of the files it writes; the record is not one of them.
  rlimit files;
  // Raising the soft limit as far as the hard one needs no privilege; a lowered hard limit still
  // holds.
  if (getrlimit(RLIMIT_FSIZE, &files) == 0 && files.rlim_cur != files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_FSIZE, &files);
  }
  std::ofstream f(path, std::ios::binary);
  const Screen& s = screen();
  // Each number takes eight bytes in the machine's own order, bools and counts included.
  auto put = [&](uint64_t v) { f.write(reinterpret_cast<const char*>(&v), sizeof v); };
  // The length goes first, so a two-character status takes 10 bytes and an empty one 8.
  auto put_bytes = [&](const void* p, size_t n) {
    put(n);
    f.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
  };
  put(static_cast<uint64_t>(status));
  put(fe.stalled());
  put(s.graphics());
  // A mode of -1 is stored as 64 one bits; the reader's cast through int64_t restores -1.
  put(static_cast<uint64_t>(s.mode()));
  put(static_cast<uint64_t>(s.width()));
  put(static_cast<uint64_t>(s.height()));
  put(s.plotted());
  const std::vector<uint8_t> pixels = s.visible();
  put_bytes(pixels.data(), pixels.size());
  put_bytes(s.palette().data(), sizeof(Rgb6) * 256);
  put(fe.tones().size());
  for (const Tone& t : fe.tones()) {
    put(t.freq_hz);
    put(t.duration_ms);
  }
  put(fe.statuses().size());
  for (const std::string& st : fe.statuses()) put_bytes(st.data(), st.size());
  put(fe.titles().size());
  for (const std::string& t : fe.titles()) put_bytes(t.data(), t.size());
  put(fe.clock_ms());
}

void read_record(const std::string& path, Result& r) {
  std::ifstream f(path, std::ios::binary);
  // A child killed by a signal may leave no record; the fields read here then keep their defaults,
  // such as mode -1.
  if (!f) return;
  auto get = [&]() {
    // Once a read fails, v stays 0, so later counts are 0 and their loops add nothing.
    uint64_t v = 0;
    f.read(reinterpret_cast<char*>(&v), sizeof v);
    return v;
  };
  auto get_bytes = [&]() {
    std::string bytes(get(), '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  };
  get();  // the status; waitpid tells it too
  r.stalled = get() != 0;
  r.graphics = get() != 0;
  r.mode = static_cast<int>(static_cast<int64_t>(get()));
  r.width = static_cast<int>(get());
  r.height = static_cast<int>(get());
  r.plotted = get();
  const std::string pixels = get_bytes();
  r.screen.assign(pixels.begin(), pixels.end());
  const std::string palette = get_bytes();
  // The smaller size bounds the copy, so a short record cannot cause a read past its bytes.
  std::copy_n(palette.data(), std::min(palette.size(), sizeof r.palette),
              reinterpret_cast<char*>(r.palette.data()));
  for (uint64_t n = get(), i = 0; i < n; ++i) {
    const unsigned freq = static_cast<unsigned>(get());
    r.tones.push_back({freq, get()});
  }
  for (uint64_t n = get(), i = 0; i < n; ++i) r.statuses.push_back(get_bytes());
  for (uint64_t n = get(), i = 0; i < n; ++i) r.titles.push_back(get_bytes());
  r.clock_ms = get();
}

std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

Result run(const std::function<int()>& body, const Script& script) {
  // mkdtemp replaces the X's in place, so the template must be a writable array.
  char tmpl[] = "/tmp/pcrun.XXXXXX";
  const fs::path top = mkdtemp(tmpl);
  // The captured output and the record stay outside this folder, so they don't show up in the
  // result's files.
  const fs::path work = top / "work";
  fs::create_directory(work);
  for (const auto& [name, bytes] : script.files) {
    std::ofstream f(work / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }
  const std::string out_path = top / "stdout";
  const std::string err_path = top / "stderr";
  const std::string record_path = top / "record";

  // Text still buffered at the fork would be copied into the child and could appear in its
  // captured output too.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    // An unhandled SIGALRM ends the child and shows up as the result's signal; a timeout of 0 sets
    // no alarm.
    alarm(script.timeout_s);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    close(out);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    close(err);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, STDIN_FILENO);
    close(in);
    if (chdir(work.c_str()) != 0) _exit(127);
    // What a program keeps of a session stays in the run's folder.
    setenv("XDG_STATE_HOME", (top / "state").c_str(), 1);
    // Static storage lets on_end use fe without capturing it, even after this block's locals are
    // gone. The record path is captured by value and is absolute, so the chdir doesn't affect it.
    static HeadlessFrontEnd fe(script.keys, script.stdin_text, script.no_display);
    fe.on_end = [record_path](int status) { write_record(record_path, fe, status); };
    install_frontend(&fe);
    end_program(body());
  }

  Result r;
  int wstatus = 0;
  // The output files and the record are complete only once the child has ended.
  waitpid(pid, &wstatus, 0);
  // Only the low byte survives an exit, so -1 arrives as 255.
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  auto text_of = [](const std::string& path) {
    const std::vector<uint8_t> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
  };
  r.out = text_of(out_path);
  r.err = text_of(err_path);
  std::fputs(r.err.c_str(), stderr);  // sanitizer reports and the like stay in the test log
  read_record(record_path, r);
  r.views = text_of(top / "state/mandelsuite/views");
  // Takes the top level only: input files still there are included, subfolders are not.
  for (const auto& entry : fs::directory_iterator(work))
    if (entry.is_regular_file()) r.files[entry.path().filename()] = read_file(entry.path());
  // With an error code, a failed removal doesn't throw and the result is still returned.
  std::error_code ec;
  fs::remove_all(top, ec);
  return r;
}

int call_program(RunFunction fn, const std::string& name, const std::vector<std::string>& args) {
  // All strings are in place before their pointers are taken, since growing the vector could move
  // them. Two arguments give a count of 3 and four argv entries, the last null.
  std::vector<std::string> storage{name};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return fn(static_cast<int>(storage.size()), argv.data());
}

Result run_program(RunFunction fn, const std::string& name, const std::vector<std::string>& args,
                   const Script& script) {
  return run([&]() { return call_program(fn, name, args); }, script);
}

}  // namespace pc::testing
