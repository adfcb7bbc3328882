/*
 * Blocking and polling calls for keys, mouse input, standard input, sound and pauses, carried out
 * by the front end in force. Those that poll, wait or sleep check for a close request as soon as
 * the front end returns, so a close can end the program from inside them. The input queue is kept
 * elsewhere; the state here is the text mode, the close handler and the flag that it has been
 * started.
 */
#include "platform/console.h"

#include <unistd.h>

#include <cstdio>

#include "platform/frontend.h"
#include "platform/screen.h"

namespace pc {

namespace {

text_info text_state;
std::function<void()> close_handler;
bool closing = false;

// Called after every call into the front end that may have seen the close button.
void answer_close() {
  // closing goes up before the handler runs, so a handler that polls or waits does not start
  // itself again.
  if (!close_requested() || closing) return;
  closing = true;
  if (close_handler) close_handler();
  end_program(0);
}

// Waits until `ready()` holds, keeping the front end going.
template <class Ready>
void wait_until(Ready ready) {
  FrontEnd& fe = frontend();
  for (;;) {
    fe.poll();
    answer_close();
    if (ready()) return;
    // Reached only with nothing ready. It may itself queue input or request a close, so both are
    // checked again before waiting up to 50 ms.
    fe.waiting_for_key();
    answer_close();
    if (ready()) return;
    fe.wait(50);
  }
}

void wait_until_key() {
  wait_until(skip_to_key);
}

}  // namespace

int getch() {
  wait_until_key();
  return take_key();
}

int kbhit() {
  frontend().poll();
  answer_close();
  return skip_to_key() ? 1 : 0;
}

void wait_key() {
  wait_until_key();
}

bool input_waiting() {
  frontend().poll();
  answer_close();
  return input_queued();
}

Input get_input() {
  wait_input();
  return take_input();
}

const Input& peek_input() {
  return front_input();
}

void wait_input() {
  wait_until(input_queued);
}

void gettextinfo(text_info* info) {
  *info = text_state;
}

void textmode(int mode) {
  text_state.currmode = static_cast<unsigned char>(mode);
  if (screen().graphics()) {
    screen().set_text();
    frontend().mode_changed();
  }
}

void clrscr() {
  if (isatty(STDOUT_FILENO)) {
    std::fputs("\033[2J\033[H", stdout);
    std::fflush(stdout);
  }
}

int read_stdin_char() {
  // Shows a pending prompt before the read can block.
  std::fflush(stdout);
  const int c = frontend().stdin_char();
  answer_close();
  return c;
}

void sound(unsigned freq_hz) {
  frontend().tone(freq_hz);
}
void nosound() {
  frontend().tone(0);
}
void delay(unsigned duration_ms) {
  frontend().sleep_ms(duration_ms);
  answer_close();
}
void sleep(unsigned duration_s) {
  delay(duration_s * 1000u);
}

void close_at_once() {
  request_close();
  answer_close();
  end_program(0);  // a second close while the first is answered
}

void set_close_handler(std::function<void()> handler) {
  close_handler = std::move(handler);
}

}  // namespace pc
