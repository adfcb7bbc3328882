/*
 * Gathers helpers that keep no state between calls: screen modes for a picture size, tones, number
 * texts, the lookup of a companion executable and a count of usable CPUs. The shortest_text
 * functions depend on the command line's parsers, since they test each candidate text by reading
 * it back. own_cgroup supplies the folder from which usable_cpus climbs towards the root. Failed
 * system queries end in a fallback, such as an empty path or one CPU.
 */
#include "explorer/program.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "explorer/args.h"
#include "platform/console.h"
#include "platform/screen.h"

namespace explorer {

int mode_for_picture(int16_t maxx, int16_t maxy) {
  // A negative size fits the smallest mode, as under a signed comparison.
  return pc::mode_for_size(static_cast<uint16_t>(std::max<int16_t>(maxx, 0)),
                           static_cast<uint16_t>(std::max<int16_t>(maxy, 0)));
}

ScreenSize screen_for_picture(int16_t maxx, int16_t maxy) {
  const pc::ModeSize size = pc::mode_size(mode_for_picture(maxx, maxy));
  return {static_cast<uint16_t>(size.width), static_cast<uint16_t>(size.height)};
}

void tone(unsigned freq_hz, unsigned duration_ms) {
  pc::sound(freq_hz);
  pc::delay(duration_ms);
  pc::nosound();
}

void print_usage_table(const char* delta_minimum) {
  std::printf("\nparameter  default   minimum   maximum");
  std::printf("\nMAX_ITER   16384        1        2^31");
  std::printf("\nX_CENTER  -0.75      -2.0       +2.0");
  std::printf("\nY_CENTER   0.0       -2.0       +2.0");
  std::printf("\nX_DELTA    1.5        %-10s+2.0", delta_minimum);
  std::printf("\nY_DELTA    1.125      %-10s+2.0", delta_minimum);
  std::printf("\nMAX_X      320          1       1024");
  std::printf("\nMAX_Y      200          1        768");
  std::printf("\nBRIGHT     0.75        0.0       1.0");
  std::printf("\nESC will quit the program");
}

std::string shortest_text(long double x) {
  char buf[64];
  // At 0.75 one digit gives "0.8", which reads back differently, and two give "0.75", which ends
  // the loop. A NaN equals nothing, so its text from the last pass stays.
  for (int digits = 1; digits <= 21; ++digits) {  // 21 digits always read back exactly
    std::snprintf(buf, sizeof buf, "%.*Lg", digits, x);
    if (parse_long_double(buf) == x) break;
  }
  return buf;
}

std::string shortest_text(float x) {
  char buf[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(x));
    // The text is read as a double and narrowed before the comparison: 0.1f passes as "0.1"
    // although the double 0.1 differs from it.
    if (static_cast<float>(parse_double(buf)) == x) break;
  }
  return buf;
}

std::string exact_text(long double x) {
  // x is an integer of at most 64 bits times 2^(e - 64): it has at most 64 - e binary
  // fraction digits, and as many decimal ones, which the C library prints exactly.
  int e;
  std::frexp(x, &e);
  const int decimals = std::max(0, 64 - e);
  std::string text(static_cast<size_t>(std::snprintf(nullptr, 0, "%.*Lf", decimals, x)) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*Lf", decimals, x);
  text.pop_back();
  // Only zeros after a point may go: 1e20 prints without decimals, and stripping it would leave
  // "1". With e = 0, 0.75 prints 64 decimals and ends as "0.75".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::string find_companion(const std::string& name, const std::string& build_dir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    candidates.push_back(self.parent_path() / name);
    candidates.push_back(self.parent_path() / ".." / build_dir / name);
  }
  if (const char* path = std::getenv("PATH")) {
    const std::string dirs = path;
    for (size_t start = 0;;) {
      const size_t end = std::min(dirs.find(':', start), dirs.size());
      const std::string dir = dirs.substr(start, end - start);
      // An empty PATH entry stands for the current directory.
      candidates.push_back(fs::path(dir.empty() ? "." : dir) / name);
      if (end == dirs.size()) break;
      start = end + 1;
    }
  }
  // The first match wins. Directories can pass the X_OK test too, hence the check for a regular
  // file.
  for (const fs::path& p : candidates)
    if (fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0) return p.lexically_normal();
  return {};
}

unsigned usable_cpus(const std::string& cgroup) {
  unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  cpu_set_t mask;
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) cpus = std::max(1, CPU_COUNT(&mask));
  // cpu.max holds "max PERIOD" or "QUOTA PERIOD": microseconds of CPU time per period.
  for (std::filesystem::path dir = cgroup; !dir.empty(); dir = dir.parent_path()) {
    std::ifstream file(dir / "cpu.max");
    std::string quota;
    long long period = 0;
    if (file >> quota >> period && quota != "max" && period > 0) {
      char* end = nullptr;
      const long long q = std::strtoll(quota.c_str(), &end, 10);
      // A quota of 150000 per 100000 rounds up to 2 CPUs. The upper bound is the count so far, so
      // a folder higher up can lower it but never raise it.
      if (*end == '\0' && q > 0)
        cpus = static_cast<unsigned>(std::clamp<long long>((q + period - 1) / period, 1, cpus));
    }
    // The parent of the root is the root itself, so without this the loop would not end.
    if (dir == dir.root_path()) break;
  }
  return cpus;
}

std::string own_cgroup() {
  std::ifstream file("/proc/self/cgroup");
  // substr(3) keeps the leading slash: "0::/a/b" gives "/sys/fs/cgroup/a/b".
  for (std::string line; std::getline(file, line);)
    if (line.rfind("0::", 0) == 0) return "/sys/fs/cgroup" + line.substr(3);
  return "/sys/fs/cgroup";
}

std::string lower(std::string name) {
  // tolower takes only unsigned char values or EOF, and a plain char may be negative.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string command_text(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

std::string fixed_text(long double x, int decimals) {
  char text[128];
  std::snprintf(text, sizeof text, "%.*Lf", std::min(decimals, 64), x);
  return text;
}

// Zero gives minus infinity, and the sign of x is lost.
double log10_abs(long double x) {
  return static_cast<double>(std::log10(std::fabs(x)));
}

}  // namespace explorer
