#include "platform/headless.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/screen.h"

namespace pc {

HeadlessFrontEnd::HeadlessFrontEnd(std::vector<KeyStep> keys, std::string stdin_text,
                                   bool no_display)
    : keys_(std::move(keys)), stdin_(std::move(stdin_text)), no_display_(no_display) {
  while (next_ < keys_.size() && keys_[next_].when == When::AtOnce) release(next_++);
}

void HeadlessFrontEnd::release(size_t step) {
  for (int code : keys_[step].codes) {
    if (code == kCloseButton)
      request_close();
    else
      queue_key(code);
  }
  for (const MouseEvent& m : keys_[step].mouse) queue_mouse(m.button, m.x, m.y);
}

bool HeadlessFrontEnd::due(const KeyStep& step) const {
  return (step.when == When::AfterPixels && screen().plotted() >= step.pixels) ||
         (step.when == When::AtTime && now_ms_ >= step.ms);
}

bool HeadlessFrontEnd::open_display(std::string& why) {
  if (no_display_) why = "no display to open a window on";
  return !no_display_;
}

void HeadlessFrontEnd::poll() {
  while (next_ < keys_.size() && due(keys_[next_])) release(next_++);
}

void HeadlessFrontEnd::wait(int /*timeout_ms*/) {}

void HeadlessFrontEnd::waiting_for_key() {
  poll();
  if (input_queued()) return;
  if (next_ < keys_.size()) {
    // A step whose pixel count or time can no longer be reached is released too.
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
  const uint64_t end = now_ms_ + duration_ms;
  // Steps timed within the pause arrive at their time; the close button ends the pause.
  while (next_ < keys_.size() && keys_[next_].when == When::AtTime && keys_[next_].ms < end) {
    now_ms_ = std::max(now_ms_, keys_[next_].ms);
    poll();
    if (close_requested()) return;
  }
  now_ms_ = end;
}

int HeadlessFrontEnd::stdin_char() {
  // Reading standard input is waiting too: the next step that waits arrives (a close button).
  poll();
  if (next_ < keys_.size() && keys_[next_].when == When::OnWait) release(next_++);
  if (close_requested()) return '\n';
  if (stdin_pos_ >= stdin_.size()) return '\n';
  return static_cast<unsigned char>(stdin_[stdin_pos_++]);
}

void HeadlessFrontEnd::title_changed() {
  // A new program name alone is no new status.
  if (statuses_.empty() || statuses_.back() != status_text()) statuses_.push_back(status_text());
  const std::string title = title_text("");
  if (titles_.empty() || titles_.back() != title) titles_.push_back(title);
}

void HeadlessFrontEnd::ending(int status) {
  if (tone_hz_ != 0) tone(0);
  if (on_end) on_end(status);
}

}  // namespace pc
