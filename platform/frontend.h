// What the emulated PC asks of the outside world: a display, keys, a tone, a clock.
// The machine calls these; only a front end knows how they are carried out.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"

namespace pc {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // A graphics mode is being set: false (with a reason) when no screen can be opened.
  virtual bool open_display(std::string& why) = 0;
  // The screen switched between text and graphics, or to another mode.
  virtual void mode_changed() {}

  // Called from every polling call (kbhit per pixel included): handle events, queue keys,
  // present the screen when due. Must be cheap when nothing is due.
  virtual void poll() = 0;
  // Waits until a key is queued (or something else needs the program), at most timeout_ms.
  virtual void wait(int timeout_ms) = 0;
  // The program waits for a key and none is queued: the next chance to supply one.
  virtual void waiting_for_key() {}

  virtual void tone(unsigned freq_hz) = 0;  // 0 switches it off
  virtual uint64_t now_ms() = 0;
  // Keeps polling meanwhile; returns early when the close button is pressed.
  virtual void sleep_ms(unsigned duration_ms) = 0;
  // One character of standard input; Enter from the window counts as '\n'. Returns at once
  // when the close button has been pressed (the console then ends the program).
  virtual int stdin_char() = 0;
  virtual void title_changed() {}
  virtual void ending(int /*status*/) {}
};

// The front end in force. Until one is installed a quiet headless one serves.
FrontEnd& frontend();
void install_frontend(FrontEnd* fe);  // not owned

// Shared state that front ends read.
void queue_key(int code);  // a PC code; an extended key is queued as 0 and its scan code
// A mouse event over screen pixel (x, y).
void queue_mouse(MouseButton button, int x, int y);
// Drops the mouse events queued before the oldest key; true when a key is queued.
bool skip_to_key();
int take_key();       // the oldest queued code; only when skip_to_key()
bool input_queued();  // a key or a mouse event
Input take_input();   // the oldest key or mouse event; only when input_queued()
const Input& front_input();
const std::string& program_name();
const std::string& status_text();
// The title: the program's name (`unnamed` before one is set), then " - " and the status when
// there is one.
std::string title_text(const std::string& unnamed);
// The user pressed the window's close button. The program is told at its next polling or
// waiting call (see set_close_handler).
void request_close();
bool close_requested();

}  // namespace pc
