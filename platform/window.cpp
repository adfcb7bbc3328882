// The SDL2 window front end. Only this file knows SDL: the screen is shown in one resizable
// window, scaled by whole numbers; SDL key events become neutral keys and then PC codes;
// the speaker is a square wave on the default audio device, when there is one.
#include "platform/window.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/frontend.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace pc {

namespace {

constexpr uint64_t kFrameMs = 16;  // present at most about 60 times a second
constexpr int kNapMs = 10;         // the longest wait between two looks at the events
constexpr const char* kNoDisplay = "no display found; is DISPLAY or WAYLAND_DISPLAY set?";
// Pauses between the attempts to open the window: about a second in all.
constexpr unsigned kRetryDelaysMs[] = {50, 100, 150, 250, 400};

// An environment variable's value; an empty one counts as unset.
const char* set_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

uint64_t coarse_now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

std::optional<Key> neutral_key(SDL_Keycode sym, bool numlock) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_UP:
      return Key::Up;
    case SDLK_PAGEUP:
      return Key::PgUp;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_END:
      return Key::End;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_PAGEDOWN:
      return Key::PgDn;
    case SDLK_INSERT:
      return Key::Ins;
    case SDLK_DELETE:
      return Key::Del;
    case SDLK_F1:
      return Key::F1;
    case SDLK_F2:
      return Key::F2;
    case SDLK_F3:
      return Key::F3;
    case SDLK_F4:
      return Key::F4;
    case SDLK_F5:
      return Key::F5;
    case SDLK_F6:
      return Key::F6;
    case SDLK_F7:
      return Key::F7;
    case SDLK_F8:
      return Key::F8;
    case SDLK_F9:
      return Key::F9;
    case SDLK_F10:
      return Key::F10;
    default:
      break;
  }
  if (numlock) return std::nullopt;  // the keypad types digits, through text input
  switch (sym) {
    case SDLK_KP_7:
      return Key::Home;
    case SDLK_KP_8:
      return Key::Up;
    case SDLK_KP_9:
      return Key::PgUp;
    case SDLK_KP_4:
      return Key::Left;
    case SDLK_KP_6:
      return Key::Right;
    case SDLK_KP_1:
      return Key::End;
    case SDLK_KP_2:
      return Key::Down;
    case SDLK_KP_3:
      return Key::PgDn;
    case SDLK_KP_0:
      return Key::Ins;
    case SDLK_KP_PERIOD:
      return Key::Del;
    default:
      return std::nullopt;
  }
}

bool audio_present() {
  // Probing for a sound server or card first keeps audio libraries from printing complaints
  // on machines that have neither.
  struct stat st;
  if (stat("/dev/snd", &st) == 0) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr) return false;
  const std::string dir = runtime;
  return stat((dir + "/pulse/native").c_str(), &st) == 0 ||
         stat((dir + "/pipewire-0").c_str(), &st) == 0;
}

class WindowFrontEnd : public FrontEnd {
 public:
  explicit WindowFrontEnd(std::string name) { set_title_name(std::move(name)); }
  void set_title_name(std::string name) { name_ = std::move(name); }

  bool open_display(std::string& why) override {
    if (window_ != nullptr) return true;
    const char* named = set_env("SDL_VIDEODRIVER");
    const char* x_display = set_env("DISPLAY");
    const char* wayland_display = set_env("WAYLAND_DISPLAY");
    if (named == nullptr && x_display == nullptr && wayland_display == nullptr) {
      why = kNoDisplay;
      return false;
    }
    // Ctrl+C and kill end the program as usual; SDL would turn them into a close request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // An X display is opened with the X11 driver alone: when it fails, SDL would otherwise try
    // the other drivers, which print their own complaints and show nothing.
    const std::string driver = named != nullptr ? named : x_display != nullptr ? "x11" : "";
    if (named == nullptr && x_display != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // A busy X server now and then refuses a start that works a moment later.
    for (size_t attempt = 0;; ++attempt) {
      if (try_open(named != nullptr, why)) return true;
      if (why == kNoDisplay) return false;
      if (attempt == std::size(kRetryDelaysMs)) break;
      SDL_Delay(kRetryDelaysMs[attempt]);
    }
    if (driver == "x11" && x_display != nullptr)
      why += std::string(" on display ") + x_display;
    else if (wayland_display != nullptr)
      why += std::string(" on Wayland display ") + wayland_display;
    return false;
  }

  void mode_changed() override {
    if (window_ == nullptr) return;
    const Screen& s = screen();
    if (!s.graphics()) {
      SDL_HideWindow(window_);
      return;
    }
    if (texture_ == nullptr || s.width() != tex_w_ || s.height() != tex_h_) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   s.width(), s.height());
      tex_w_ = s.width();
      tex_h_ = s.height();
      SDL_RenderSetLogicalSize(renderer_, tex_w_, tex_h_);
      const int scale = fitting_scale();
      SDL_SetWindowSize(window_, tex_w_ * scale, tex_h_ * scale);
      SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      update_scaling();
    }
    SDL_ShowWindow(window_);
    present();
  }

  void poll() override {
    if (window_ == nullptr) return;
    const uint64_t now = coarse_now_ms();
    if (now - last_frame_ < kFrameMs) return;
    last_frame_ = now;
    pump();
    present_if_changed();
  }

  void wait(int timeout_ms) override {
    if (window_ == nullptr) {
      SDL_Delay(static_cast<Uint32>(timeout_ms));
      return;
    }
    // Short naps between looks at the events, not SDL_WaitEventTimeout: that one wakes itself
    // through a second X connection, and a wake-up sent just before the program ends can reach
    // the server after the window is gone and come back as an X error on standard error.
    pump();
    present_if_changed();
    if (!input_queued() && !close_requested()) {
      SDL_Delay(static_cast<Uint32>(std::min(timeout_ms, kNapMs)));
      pump();
      present_if_changed();
    }
  }

  void tone(unsigned freq_hz) override { tone_hz_.store(freq_hz); }

  uint64_t now_ms() override { return SDL_GetTicks64(); }

  void sleep_ms(unsigned duration_ms) override {
    const uint64_t end = SDL_GetTicks64() + duration_ms;
    for (uint64_t now = SDL_GetTicks64(); now < end && !close_requested(); now = SDL_GetTicks64()) {
      const uint64_t left = end - now;
      if (window_ != nullptr) {
        wait(static_cast<int>(std::min<uint64_t>(left, kNapMs)));
      } else {
        SDL_Delay(static_cast<Uint32>(left));
      }
    }
  }

  int stdin_char() override {
    for (;;) {
      if (window_ != nullptr) {
        pump();
        present_if_changed();
        if (close_requested()) return '\n';
        while (skip_to_key()) {
          if (take_key() == 13) return '\n';
        }
      }
      pollfd p{STDIN_FILENO, POLLIN, 0};
      const int ready = ::poll(&p, 1, window_ != nullptr ? 10 : -1);
      if (ready > 0) {
        unsigned char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        return n == 1 ? c : '\n';  // end of input counts as Enter
      }
      if (ready < 0 && errno != EINTR) return '\n';
    }
  }

  void title_changed() override {
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title().c_str());
  }

  void ending(int /*status*/) override {
    if (display_lost_) return;  // SDL would only ask the server that is gone
    if (audio_ != 0) SDL_CloseAudioDevice(audio_);
    SDL_Quit();
  }

  // The X server went away (a dropped remote session, the server killed): the window is
  // forgotten without a word to the server, and the program ends as its close button would
  // end it, with what it says at the end. Xlib ends the process if this returns.
  static int display_lost(void* /*display*/) {
    WindowFrontEnd* const self = the_window_;
    if (self == nullptr || self->display_lost_) _exit(1);  // lost again while ending
    self->display_lost_ = true;
    self->window_ = nullptr;
    close_at_once();
  }

 private:
  // One attempt at the video subsystem, the window and its renderer; on failure everything is
  // undone and `why` holds SDL's reason.
  bool try_open(bool driver_named, std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      why = SDL_GetError();
      if (why.empty()) why = "no display";
      return false;
    }
    // Without a display SDL falls back to drivers that show nothing; a user would see no
    // window and no message. Those count as no display unless asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && !driver_named) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      why = kNoDisplay;
      return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A 256-colour screen needs no graphics card: SDL's own renderer draws it into the window
    // without loading a GL stack, with its threads and shader cache, in every program.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ = SDL_CreateWindow(title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320,
                               200, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window_ != nullptr) {
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (renderer_ == nullptr) {
      why = SDL_GetError();
      if (window_ != nullptr) SDL_DestroyWindow(window_);
      window_ = nullptr;
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    SDL_StartTextInput();
    open_audio();
    watch_the_display();
    return true;
  }

  // Xlib's handler of a lost connection, where SDL's X11 driver has loaded Xlib.
  void watch_the_display() {
    using IOErrorHandler = int (*)(void*);
    if (std::string(SDL_GetCurrentVideoDriver()) != "x11") return;
    void* const xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    const auto set_handler =
        reinterpret_cast<IOErrorHandler (*)(IOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
    if (set_handler != nullptr) {
      the_window_ = this;
      set_handler(display_lost);
    }
    dlclose(xlib);  // still loaded by SDL
  }

  std::string title() const { return title_text(name_); }

  // The largest whole-number scale that fits the window; in a window smaller than the mode,
  // the largest scale that keeps the mode's aspect. The rest of the window stays black.
  void update_scaling() {
    int out_w = 0, out_h = 0;
    if (texture_ == nullptr || SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) return;
    const bool whole = out_w >= tex_w_ && out_h >= tex_h_;
    SDL_RenderSetIntegerScale(renderer_, whole ? SDL_TRUE : SDL_FALSE);
  }

  int fitting_scale() const {
    SDL_Rect bounds;
    int scale = 1;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &bounds) == 0) {
      while (tex_w_ * (scale + 1) <= bounds.w && tex_h_ * (scale + 1) <= bounds.h - 40) ++scale;
    }
    return std::min(scale, 4);
  }

  void pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        request_close();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          request_close();
          break;
        }
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) update_scaling();
        force_present_ = true;
        break;
      case SDL_TEXTINPUT: {
        // Printable characters as typed (Shift and the layout included); not the letter of an
        // Alt+letter, which came as an extended key with its key press.
        if (std::exchange(drop_text_, false)) break;
        const unsigned char c = static_cast<unsigned char>(e.text.text[0]);
        if (c >= 32 && c < 127 && e.text.text[1] == '\0') queue_key(c);
        break;
      }
      case SDL_KEYDOWN: {
        const SDL_Keymod mod = static_cast<SDL_Keymod>(e.key.keysym.mod);
        const SDL_Keycode sym = e.key.keysym.sym;
        const bool ctrl = (mod & KMOD_CTRL) != 0;
        const bool letter = sym >= SDLK_a && sym <= SDLK_z;
        drop_text_ = false;
        if (ctrl && letter) {
          queue_key(sym - SDLK_a + 1);  // Ctrl+A .. Ctrl+Z as 1 .. 26
          break;
        }
        if ((mod & KMOD_ALT) != 0 && letter) {
          for (int code : alt_letter_codes(static_cast<char>(sym))) queue_key(code);
          drop_text_ = true;
          break;
        }
        if (auto key = neutral_key(sym, (mod & KMOD_NUM) != 0)) {
          for (int code : pc_codes(*key, {ctrl, (mod & KMOD_SHIFT) != 0})) queue_key(code);
        }
        break;
      }
      case SDL_MOUSEMOTION:
        pointer_ = {e.motion.x, e.motion.y};
        break;
      case SDL_MOUSEBUTTONDOWN:
        // The renderer gives the position in screen pixels (its logical size).
        pointer_ = {e.button.x, e.button.y};
        if (e.button.button == SDL_BUTTON_LEFT) queue_mouse_at(MouseButton::Left);
        if (e.button.button == SDL_BUTTON_RIGHT) queue_mouse_at(MouseButton::Right);
        break;
      case SDL_MOUSEWHEEL: {
        const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        for (int i = 0; i < std::abs(steps); ++i)
          queue_mouse_at(steps > 0 ? MouseButton::WheelUp : MouseButton::WheelDown);
        break;
      }
      default:
        break;
    }
  }

  // A mouse event at the pointer's last position, when that lies on the screen.
  void queue_mouse_at(MouseButton button) {
    if (!pointer_) {
      int wx, wy;
      float lx, ly;
      SDL_GetMouseState(&wx, &wy);
      SDL_RenderWindowToLogical(renderer_, wx, wy, &lx, &ly);
      pointer_ = {static_cast<int>(std::floor(lx)), static_cast<int>(std::floor(ly))};
    }
    const auto [x, y] = *pointer_;
    if (x >= 0 && y >= 0 && x < tex_w_ && y < tex_h_) queue_mouse(button, x, y);
  }

  void present_if_changed() {
    if (screen().take_dirty() || force_present_) present();
  }

  void present() {
    force_present_ = false;
    const Screen& s = screen();
    if (texture_ == nullptr || !s.graphics()) return;
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
      const Rgb6 c = s.dac(i);
      lut[i] = 0xFF000000u | (dac_to_8bit(c.r) << 16) | (dac_to_8bit(c.g) << 8) | dac_to_8bit(c.b);
    }
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < tex_h_; ++y) {
      const uint8_t* src = s.row(y);
      auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      for (int x = 0; x < tex_w_; ++x) dst[x] = lut[src[x]];
    }
    SDL_UnlockTexture(texture_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void open_audio() {
    if (!audio_present() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &WindowFrontEnd::fill_audio;
    want.userdata = this;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &audio_spec_, 0);
    if (audio_ != 0) SDL_PauseAudioDevice(audio_, 0);
  }

  static void fill_audio(void* self_ptr, Uint8* stream, int len) {
    auto* self = static_cast<WindowFrontEnd*>(self_ptr);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int samples = len / 2;
    const unsigned hz = self->tone_hz_.load();
    const double rate = self->audio_spec_.freq;
    for (int i = 0; i < samples; ++i) {
      if (hz == 0) {
        out[i] = 0;
        continue;
      }
      self->phase_ += hz / rate;
      if (self->phase_ >= 1.0) self->phase_ -= 1.0;
      out[i] = self->phase_ < 0.5 ? 3000 : -3000;
    }
  }

  std::string name_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int tex_w_ = 0, tex_h_ = 0;
  uint64_t last_frame_ = 0;
  bool force_present_ = false;
  std::optional<std::pair<int, int>> pointer_;  // in screen pixels, once known
  bool drop_text_ = false;  // the next text input is the letter of an Alt+letter
  SDL_AudioDeviceID audio_ = 0;
  SDL_AudioSpec audio_spec_{};
  std::atomic<unsigned> tone_hz_{0};
  double phase_ = 0;
  bool display_lost_ = false;
  static inline WindowFrontEnd* the_window_ = nullptr;  // for Xlib's plain-function handler
};

}  // namespace

void use_window_frontend(const std::string& name) {
  static WindowFrontEnd window(name);
  window.set_title_name(name);
  set_program_name(name);
  install_frontend(&window);
}

}  // namespace pc
