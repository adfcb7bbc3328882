// Runs a program (or any piece of code that may end the process) in a child process under the
// headless front end, with scripted keys and standard input, and hands back what it did.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/screen.h"

namespace pc::testing {

using pc::kCloseButton;
using pc::KeyStep;
using pc::MouseButton;
using pc::MouseEvent;
using pc::Tone;
using pc::When;

struct Script {
  std::vector<KeyStep> keys;
  std::string stdin_text;   // what standard input holds; its end counts as Enter
  bool no_display = false;  // the graphics start finds no screen
  std::map<std::string, std::vector<uint8_t>> files;  // placed in the working directory first
  unsigned timeout_s = 300;                           // the child is killed after this long
};

KeyStep at_once(std::vector<int> codes);
KeyStep after_pixels(uint64_t pixels, std::vector<int> codes);
KeyStep on_wait(std::vector<int> codes);
KeyStep at_time(uint64_t ms, std::vector<int> codes);  // on the virtual clock
// The same for mouse events.
KeyStep mouse_at_once(std::vector<MouseEvent> events);
KeyStep mouse_after_pixels(uint64_t pixels, std::vector<MouseEvent> events);
KeyStep mouse_on_wait(std::vector<MouseEvent> events);
MouseEvent left_click(int x, int y);
MouseEvent right_click(int x, int y);
MouseEvent wheel_up(int x, int y);
MouseEvent wheel_down(int x, int y);

struct Result {
  int status = -1;        // exit status as the shell sees it (0..255); -1 if killed
  int signal = 0;         // the signal that ended the child, if any
  bool stalled = false;   // it waited for a key after the script ran out
  std::string out;        // standard output
  std::string err;        // standard error
  bool graphics = false;  // the screen was in a graphics mode at the end
  int mode = -1;          // the last graphics mode
  int width = 0, height = 0;
  std::vector<uint8_t> screen;  // the last graphics mode's visible pixels, row by row
  std::array<Rgb6, 256> palette{};
  std::vector<Tone> tones;
  std::vector<std::string> statuses;  // every status the program set, in order
  std::vector<std::string> titles;    // every title shown (name and status), in order
  uint64_t clock_ms = 0;              // the virtual clock at the end
  std::map<std::string, std::vector<uint8_t>> files;  // the working directory at the end
  std::string views;  // the history file of the views the program kept ($XDG_STATE_HOME)
  uint64_t plotted = 0;

  uint8_t pixel(int x, int y) const { return screen.at(static_cast<size_t>(y) * width + x); }
};

// Runs `body` in a child process whose working directory is a fresh temporary folder.
// When `body` returns, its value is the exit status.
Result run(const std::function<int()>& body, const Script& script = {});

using RunFunction = int (*)(int, char**);

// Calls a program's run function, in this process, with argv[0] = `name` and the arguments.
int call_program(RunFunction fn, const std::string& name, const std::vector<std::string>& args);

// Runs a program's run function with argv[0] = `name` and the given arguments.
Result run_program(RunFunction fn, const std::string& name, const std::vector<std::string>& args,
                   const Script& script = {});

// The status a program's exit(code) shows as: its low byte.
constexpr int exit_byte(int code) {
  return code & 0xFF;
}

}  // namespace pc::testing
