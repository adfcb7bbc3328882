/*
 * Renders to a picture file, with a terminal progress bar in place of the window.
 * take_render_option removes the option from the command line so that the rest parses as usual,
 * and use_render_frontend installs the front end that drawing then reports to. Title changes that
 * carry a percentage are redrawn as the bar. end_progress finishes the bar, and write_picture
 * encodes the screen. render_frontend links the two progress functions; it is null until the front
 * end is installed, and end_progress then does nothing.
 */
#include "explorer/render.h"

#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "imagelib/codec.h"
#include "imagelib/gif_writer.h"
#include "imagelib/image_files.h"
#include "imagelib/pcx_codec.h"
#include "platform/console.h"
#include "platform/frontend.h"

namespace explorer {

namespace {

bool ends_with(const std::string& text, const char* end) {
  const std::size_t n = std::strlen(end);
  // The strict comparison asks for a name before the ending: ".gif" alone fails, "a.GIF" passes.
  return text.size() > n && strcasecmp(text.c_str() + text.size() - n, end) == 0;
}

using Clock = std::chrono::steady_clock;

// No window and no keys; the percentages of the title become a progress bar.
class RenderFrontEnd : public pc::FrontEnd {
 public:
  explicit RenderFrontEnd(uint64_t pixels) : pixels_(pixels), bar_(isatty(STDERR_FILENO) == 1) {}

  bool open_display(std::string&) override { return true; }
  void poll() override {}
  void wait(int timeout_ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  }
  void tone(unsigned) override {}
  uint64_t now_ms() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
  }
  void sleep_ms(unsigned duration_ms) override { wait(static_cast<int>(duration_ms)); }
  int stdin_char() override { return '\n'; }
  void title_changed() override {
    const std::string& status = pc::status_text();
    // atoi stops at the percent sign, so "37% drawn" gives 37; other titles leave the bar as it
    // is.
    if (status.ends_with("% drawn")) show(std::atoi(status.c_str()));
  }

  void end() {
    if (!bar_ || shown_ < 0) return;
    show(100);
    std::fputc('\n', stderr);
  }

 private:
  void show(int percent) {
    if (!bar_ || percent == shown_) return;
    shown_ = percent;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const double done = static_cast<double>(pixels_) * percent / 100;
    char rate[32] = "", left[32] = "";
    if (seconds > 0 && percent > 0) {
      std::snprintf(rate, sizeof rate, "%.2f Mpixel/s", done / seconds / 1e6);
      // Assumes the pace so far goes on: 30 s at 25 percent leave 30 * 75 / 25 = 90 s, shown as
      // "1:30 left".
      const long rest = static_cast<long>(seconds * (100 - percent) / percent + 0.5);
      std::snprintf(left, sizeof left, "%ld:%02ld left", rest / 60, rest % 60);
    }
    constexpr int kWidth = 40;
    const int filled = percent * kWidth / 100;
    // The carriage return redraws in place. The precision takes the first `filled` marks, the
    // width pads an empty string up to 40 columns in all, and the trailing blanks cover the end of
    // a longer line.
    std::fprintf(stderr, "\r%3d%% [%.*s%*s] %s  %s   ", percent, filled,
                 "########################################", kWidth - filled, "", rate, left);
  }

  const uint64_t pixels_;
  const bool bar_;
  const Clock::time_point start_ = Clock::now();
  int shown_ = -1;
};

RenderFrontEnd* render_frontend = nullptr;

}  // namespace

std::optional<Render> take_render_option(int& argc, char**& argv) {
  if (argc < 2 || std::string(argv[1]) != "--render") return std::nullopt;
  const std::string program = lower(argv[0] != nullptr ? std::string(argv[0]) : "");
  if (argc < 3 || !(ends_with(argv[2], ".gif") || ends_with(argv[2], ".pcx"))) {
    std::fprintf(stderr,
                 "usage: %s --render FILE.gif|FILE.pcx [max_iter [x_center [y_center [x_delta "
                 "[y_delta [maxx [maxy [BRIGHT]]]]]]]]\n",
                 program.substr(program.rfind('/') + 1).c_str());
    // Nothing below may run in this case: with argc 2, argv[2] is the null that ends the array.
    pc::end_program(2);
  }
  Render render{argv[2], ends_with(argv[2], ".gif")};
  // The file name is already copied, so its slot can take the program's name: {morvante, --render,
  // a.gif, 100} becomes {morvante, 100} and argc drops from 4 to 2.
  argv[2] = argv[0];
  argv += 2;
  argc -= 2;
  return render;
}

ScreenSize rendered_screen(int16_t maxx, int16_t maxy) {
  if (maxx <= kWindowMost.width && maxy <= kWindowMost.height)
    return screen_for_picture(maxx, maxy);
  return {static_cast<uint16_t>(maxx), static_cast<uint16_t>(maxy)};
}

void use_render_frontend(uint64_t pixels) {
  // Static, so the installed pointer outlives this call; the pixel count and the start time come
  // from the first call.
  static RenderFrontEnd frontend(pixels);
  render_frontend = &frontend;
  pc::install_frontend(&frontend);
}

void end_progress() {
  if (render_frontend != nullptr) render_frontend->end();
}

bool write_picture(const Render& render, const char* program, ScreenSize screen, int16_t maxx,
                   int16_t maxy) {
  imagefile::OutputFile out;
  if (!out.Open(render.file)) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", program, render.file.c_str(),
                 out.Problem().c_str());
    return false;
  }
  imagefile::ScreenSource source(0, 0);
  const imagecodec::CodecError error =
      render.gif ? imagecodec::EncodeGif({screen.width, screen.height, 0, 0,
                                          static_cast<uint16_t>(maxx), static_cast<uint16_t>(maxy)},
                                         source, out)
                 : imagecodec::EncodePcx(screen.width, screen.height, source, out);
  // Commit runs only after a complete encoding, since || stops at an error.
  if (error != imagecodec::CodecError::None || !out.Commit()) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", program, render.file.c_str(),
                 imagefile::CauseText(out.Cause()).c_str());
    return false;
  }
  return true;
}

}  // namespace explorer
