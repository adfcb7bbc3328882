// Console, speaker and clock of the emulated PC.
#pragma once

#include <functional>
#include <string>

namespace pc {

// Keyboard. An extended key arrives as 0, then its scan code on the next getch.
int getch();      // blocks until a key is there; keeps the window responsive
int kbhit();      // non-zero when a key is waiting; cheap enough to call per pixel
void wait_key();  // blocks until a key is waiting, without spinning a core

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

// Ends the program: runs the registered end hooks (in reverse order), lets the front end
// finish, flushes standard output and exits with `status`.
[[noreturn]] void end_program(int status);
void at_end(std::function<void()> hook);

// For in-process harnesses (fuzzers): called by end_program in place of exit. It must not
// return (it may longjmp); the end hooks have run by then.
void set_exit_function(void (*exit_fn)(int status));

}  // namespace pc
