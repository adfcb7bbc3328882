// Console, speaker and clock of the emulated PC.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pc {

// Keyboard. An extended key arrives as 0, then its scan code on the next getch.
int getch();      // blocks until a key is there; keeps the window responsive
int kbhit();      // non-zero when a key is waiting; cheap enough to call per pixel
void wait_key();  // blocks until a key is waiting, without spinning a core

// Mouse. Clicks and wheel steps are queued with the keys in the order they came; kbhit,
// getch and wait_key pass over them (a program that reads only keys never sees them).
enum class MouseButton { Left, Right, WheelUp, WheelDown };
struct MouseEvent {
  MouseButton button;
  int x, y;  // the screen pixel under the pointer
};
// A key code or a mouse event, as the program takes them in order.
struct Input {
  bool is_mouse = false;
  int key = 0;  // the PC code (0 before the scan code of an extended key)
  MouseEvent mouse{MouseButton::Left, 0, 0};
};
bool input_waiting();       // a key or a mouse event is waiting; as cheap as kbhit
Input get_input();          // the oldest key or mouse event; blocks until there is one
const Input& peek_input();  // the oldest one, left in the queue; only when input_waiting()
void wait_input();          // blocks until a key or mouse event is waiting

// Text mode state.
constexpr int C80 = 3;
struct text_info {
  unsigned char currmode = C80;
};
void gettextinfo(text_info* info);
void textmode(int mode);
void clrscr();  // clears the terminal; does nothing when standard output is not one

// Reads one character from standard input. Enter typed in the window, or its close button,
// counts as '\n'; so does the end of input.
int read_stdin_char();

// Speaker and time.
void sound(unsigned freq_hz);
void nosound();
void delay(unsigned duration_ms);
void sleep(unsigned duration_s);

// The program's identity in the window: its name and a status shown after it
// ("MORVANTE - 42% drawn").
void set_program_name(const std::string& name);
void set_status(const std::string& status);

// What the window's close button does. It ends the program at once, whatever the program is
// doing: the next polling or waiting call (kbhit, getch, wait_key, delay, sleep,
// read_stdin_char) calls `handler`, which must end the program. Without a handler the program
// ends with status 0.
void set_close_handler(std::function<void()> handler);
// From now on SIGINT, SIGTERM and SIGHUP ask the program to close as the close button does; a
// second one ends it at once.
void close_on_signals();
// Ends the program here as the close button would (the handler, then status 0), for a front
// end that cannot go on: the display is gone.
[[noreturn]] void close_at_once();

// Ends the program: runs the registered end hooks (in reverse order), lets the front end
// finish, flushes standard output and exits with `status`.
[[noreturn]] void end_program(int status);
// Ends the program as end_program does, but in place of the exit the process becomes the
// program at `path` with the arguments `args` (args[0] included). If that cannot be started,
// one line on standard error says why and the status is 1.
[[noreturn]] void replace_program(const std::string& path, const std::vector<std::string>& args);
void at_end(std::function<void()> hook);
// An end hook for the life of the object.
class EndHook {
 public:
  explicit EndHook(std::function<void()> hook);
  ~EndHook();
  EndHook(const EndHook&) = delete;
  EndHook& operator=(const EndHook&) = delete;

 private:
  uint64_t id_;
};

// For in-process harnesses (fuzzers): called by end_program in place of exit. It must not
// return (it may longjmp); the end hooks have run by then.
void set_exit_function(void (*exit_fn)(int status));

}  // namespace pc
