// The headless front end: scripted keys and standard input, a virtual clock, and a record of
// tones and status changes. Tests run programs under it; it also serves, with an empty script,
// whenever no other front end is installed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/frontend.h"

namespace pc {

// When a scripted key becomes available to the program.
enum class When {
  AtOnce,       // queued before the program starts
  AfterPixels,  // once `pixels` pixel writes have been made
  OnWait,       // when the program next waits for a key and none is queued, or reads stdin
  AtTime,       // once the virtual clock reaches `ms` (also in the middle of a pause)
};

// A step's code that stands for the window's close button.
constexpr int kCloseButton = -1;

struct KeyStep {
  When when = When::OnWait;
  uint64_t pixels = 0;
  std::vector<int> codes;         // PC codes (an extended key is 0 followed by its scan code), or
                                  // kCloseButton
  std::vector<MouseEvent> mouse;  // queued after the codes
  uint64_t ms = 0;                // for When::AtTime
};

struct Tone {
  unsigned freq_hz;
  uint64_t duration_ms;
  bool operator==(const Tone&) const = default;
};

// Exit status used when the program waits for a key after the script has run out.
constexpr int kStalledStatus = 86;

class HeadlessFrontEnd : public FrontEnd {
 public:
  HeadlessFrontEnd(std::vector<KeyStep> keys, std::string stdin_text, bool no_display);

  bool open_display(std::string& why) override;
  void poll() override;
  void wait(int timeout_ms) override;
  void waiting_for_key() override;
  void tone(unsigned freq_hz) override;
  uint64_t now_ms() override { return now_ms_; }
  void sleep_ms(unsigned duration_ms) override;
  int stdin_char() override;
  void title_changed() override;
  void ending(int status) override;

  const std::vector<Tone>& tones() const { return tones_; }
  const std::vector<std::string>& statuses() const { return statuses_; }
  const std::vector<std::string>& titles() const { return titles_; }
  uint64_t clock_ms() const { return now_ms_; }
  bool stalled() const { return stalled_; }
  // Called by ending(); the runner uses it to write down what the program did.
  std::function<void(int status)> on_end;

 private:
  void release(size_t step);
  bool due(const KeyStep& step) const;

  std::vector<KeyStep> keys_;
  size_t next_ = 0;
  std::string stdin_;
  size_t stdin_pos_ = 0;
  bool no_display_;
  uint64_t now_ms_ = 0;
  unsigned tone_hz_ = 0;
  uint64_t tone_start_ = 0;
  std::vector<Tone> tones_;
  std::vector<std::string> statuses_;
  std::vector<std::string> titles_;
  bool stalled_ = false;
};

}  // namespace pc
