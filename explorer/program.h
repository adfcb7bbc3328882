// What every explorer program does besides drawing: the screen mode for its picture, its
// tones, the usage table of its exit report, number texts and the programs that go with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace explorer {

struct ScreenSize {
  uint16_t width, height;
};

// The 256-colour mode that holds a picture of maxx x maxy: its driver mode and size.
int mode_for_picture(int16_t maxx, int16_t maxy);
ScreenSize screen_for_picture(int16_t maxx, int16_t maxy);

void tone(unsigned freq_hz, unsigned duration_ms);
void print_usage_table(const char* delta_minimum);  // the parameter table lines of the exit report

// Number text: the shortest that reads back as exactly the same value (through the command
// line's parser), and every digit of the exact value.
std::string shortest_text(long double x);
std::string shortest_text(float x);
std::string exact_text(long double x);
// x with `decimals` digits after the point, rounded to nearest ("-0.74353").
std::string fixed_text(long double x, int decimals);
double log10_abs(long double x);  // of a regular x

// The executable `name` that goes with this program: beside its own executable, then where
// the build tree puts it (../`build_dir`/`name`), then on PATH. Empty when there is none.
std::string find_companion(const std::string& name, const std::string& build_dir);

// The CPUs this process may run on: those of its affinity mask, fewer under a CPU quota of its
// cgroup or of one above it (cpu.max of cgroup v2, from the folder `cgroup` up), never fewer
// than one.
unsigned usable_cpus(const std::string& cgroup);
// The process's own cgroup folder (cgroup v2).
std::string own_cgroup();

// "morvante 100 -0.75 0 1.5 1.125 320 200 0.75" from the program's name and its arguments.
std::string command_text(const std::vector<std::string>& args);

// A program's name as its executable is called: "MORVANTE" gives "morvante".
std::string lower(std::string name);

}  // namespace explorer
