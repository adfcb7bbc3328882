#include "platform/headless.h"

#include "platform/console.h"
#include "platform/screen.h"

namespace pc {

HeadlessFrontEnd::HeadlessFrontEnd(std::vector<KeyStep> keys, std::string stdin_text,
                                   bool no_display)
    : keys_(std::move(keys)), stdin_(std::move(stdin_text)), no_display_(no_display) {
  while (next_ < keys_.size() && keys_[next_].when == When::AtOnce) release(next_++);
}

void HeadlessFrontEnd::release(size_t step) {
  for (int code : keys_[step].codes) queue_key(code);
  for (const MouseEvent& m : keys_[step].mouse) queue_mouse(m.button, m.x, m.y);
}

bool HeadlessFrontEnd::open_display(std::string& why) {
  if (no_display_) why = "no display to open a window on";
  return !no_display_;
}

void HeadlessFrontEnd::poll() {
  while (next_ < keys_.size() && keys_[next_].when == When::AfterPixels &&
         screen().plotted() >= keys_[next_].pixels)
    release(next_++);
}

void HeadlessFrontEnd::wait(int /*timeout_ms*/) {}

void HeadlessFrontEnd::waiting_for_key() {
  poll();
  if (key_waiting()) return;
  if (next_ < keys_.size()) {
    // An AfterPixels step whose count can no longer be reached is released too.
    release(next_++);
    return;
  }
  stalled_ = true;
  end_program(kStalledStatus);
}

void HeadlessFrontEnd::tone(unsigned freq_hz) {
  if (tone_hz_ != 0) tones_.push_back({tone_hz_, now_ms_ - tone_start_});
  tone_hz_ = freq_hz;
  tone_start_ = now_ms_;
}

void HeadlessFrontEnd::sleep_ms(unsigned duration_ms) {
  now_ms_ += duration_ms;
}

int HeadlessFrontEnd::stdin_char() {
  if (stdin_pos_ >= stdin_.size()) return '\n';
  return static_cast<unsigned char>(stdin_[stdin_pos_++]);
}

void HeadlessFrontEnd::title_changed() {
  // A new program name alone is no new status.
  if (statuses_.empty() || statuses_.back() != status_text()) statuses_.push_back(status_text());
}

void HeadlessFrontEnd::ending(int status) {
  if (tone_hz_ != 0) tone(0);
  if (on_end) on_end(status);
}

}  // namespace pc
