// Process-wide state of the emulated PC that is not the screen: the keyboard buffer, the
// program's identity in the window, the front end in force and the end of the program.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/console.h"
#include "platform/frontend.h"
#include "platform/headless.h"

namespace pc {

namespace {

std::deque<Input> key_buffer;  // keys and mouse events, in the order they came
std::string name_text, status;
std::atomic<bool> close_pending{false};  // set by signal handlers too
FrontEnd* current = nullptr;
// Each with the id of the EndHook that added it (0 for at_end's, which stay).
std::vector<std::pair<uint64_t, std::function<void()>>> end_hooks;
uint64_t last_hook_id = 0;
bool ending = false;
void (*exit_function)(int) = nullptr;

}  // namespace

FrontEnd& frontend() {
  // Built on first use and static, so the pointer stays valid; installing nullptr brings this one
  // back.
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
  key_buffer.push_back({.key = code});
}
void queue_mouse(MouseButton button, int x, int y) {
  key_buffer.push_back({.is_mouse = true, .mouse = {button, x, y}});
}
// Mouse, mouse, key, mouse becomes key, mouse: events behind the oldest key stay queued.
bool skip_to_key() {
  while (!key_buffer.empty() && key_buffer.front().is_mouse) key_buffer.pop_front();
  return !key_buffer.empty();
}
// Needs a key at the front, so skip_to_key must have returned true; front() on an empty deque is
// undefined.
int take_key() {
  const int code = key_buffer.front().key;
  key_buffer.pop_front();
  return code;
}
bool input_queued() {
  return !key_buffer.empty();
}
Input take_input() {
  const Input in = key_buffer.front();
  key_buffer.pop_front();
  return in;
}
const Input& front_input() {
  return key_buffer.front();
}

const std::string& program_name() {
  return name_text;
}
const std::string& status_text() {
  return status;
}
std::string title_text(const std::string& unnamed) {
  const std::string& name = program_name().empty() ? unnamed : program_name();
  if (status.empty()) return name;
  return name.empty() ? status : name + " - " + status;
}
void request_close() {
  close_pending = true;
}
bool close_requested() {
  return close_pending;
}

void close_on_signals() {
  struct sigaction action = {};
  // Only the atomic flag is set here; the close handler and end hooks are left to the next polling
  // or waiting call, outside the signal handler.
  action.sa_handler = [](int) { close_pending.store(true); };
  // SA_RESETHAND restores the default action once a signal has arrived, so a repeat of that signal
  // kills the process.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void set_program_name(const std::string& name) {
  name_text = name;
  frontend().title_changed();
}

void set_status(const std::string& text) {
  // An unchanged status costs one comparison and does not reach the front end.
  if (text == status) return;
  status = text;
  frontend().title_changed();
}

void at_end(std::function<void()> hook) {
  end_hooks.emplace_back(0, std::move(hook));
}

// Ids start at 1, so the destructor cannot remove an at_end hook, whose id is 0.
EndHook::EndHook(std::function<void()> hook) : id_(++last_hook_id) {
  end_hooks.emplace_back(id_, std::move(hook));
}

EndHook::~EndHook() {
  std::erase_if(end_hooks, [this](const auto& h) { return h.first == id_; });
}

void set_exit_function(void (*exit_fn)(int)) {
  exit_function = exit_fn;
}

namespace {

void finish(int status_code) {
  // A hook that calls end_program comes back here with ending set, so the hooks do not start over
  // and the program goes on to exit.
  if (!ending) {
    ending = true;
    for (auto it = end_hooks.rbegin(); it != end_hooks.rend(); ++it) it->second();
    std::fflush(stdout);
    frontend().ending(status_code);
  }
  std::fflush(stdout);
}

}  // namespace

void replace_program(const std::string& path, const std::vector<std::string>& args) {
  // Comes first because a successful execv never returns: the hooks would not run and buffered
  // output would be lost.
  finish(1);
  std::vector<char*> argv;
  // execv wants pointers to non-const characters, so they point into this copy, which must not
  // change size once they are taken.
  std::vector<std::string> storage = args;
  for (std::string& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  std::fprintf(stderr, "cannot start %s: %s\n", path.c_str(), std::strerror(errno));
  end_program(1);
}

void end_program(int status_code) {
  finish(status_code);
  if (exit_function != nullptr) {
    // Reset before the jump out, so a later run in the same process gets its end hooks called too.
    ending = false;
    exit_function(status_code);
  }
  std::exit(status_code);
}

}  // namespace pc
