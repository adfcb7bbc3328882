// Process-wide state of the emulated PC that is not the screen: the keyboard buffer, the
// program's identity in the window, the front end in force and the end of the program.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/console.h"
#include "platform/frontend.h"
#include "platform/headless.h"

namespace pc {

namespace {

std::deque<int> key_buffer;
std::string name_text, status;
bool close_pending = false;
FrontEnd* current = nullptr;
std::vector<std::function<void()>> end_hooks;
bool ending = false;
void (*exit_function)(int) = nullptr;

}  // namespace

FrontEnd& frontend() {
  if (current == nullptr) {
    static HeadlessFrontEnd quiet({}, "", false);
    current = &quiet;
  }
  return *current;
}

void install_frontend(FrontEnd* fe) {
  current = fe;
}

void queue_key(int code) {
  key_buffer.push_back(code);
}
bool key_waiting() {
  return !key_buffer.empty();
}
int take_key() {
  int code = key_buffer.front();
  key_buffer.pop_front();
  return code;
}

const std::string& program_name() {
  return name_text;
}
const std::string& status_text() {
  return status;
}
void request_close() {
  close_pending = true;
}
bool close_requested() {
  return close_pending;
}

void set_program_name(const std::string& name) {
  name_text = name;
  frontend().title_changed();
}

void set_status(const std::string& text) {
  if (text == status) return;
  status = text;
  frontend().title_changed();
}

void at_end(std::function<void()> hook) {
  end_hooks.push_back(std::move(hook));
}

void set_exit_function(void (*exit_fn)(int)) {
  exit_function = exit_fn;
}

void end_program(int status_code) {
  if (!ending) {
    ending = true;
    for (auto it = end_hooks.rbegin(); it != end_hooks.rend(); ++it) (*it)();
    std::fflush(stdout);
    frontend().ending(status_code);
  }
  std::fflush(stdout);
  if (exit_function != nullptr) {
    ending = false;
    exit_function(status_code);
  }
  std::exit(status_code);
}

}  // namespace pc
