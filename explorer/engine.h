// The explorer: start-up from the command line, the scan that draws the picture pixel by
// pixel from the bottom row up, the key and mouse handler with its crosshair, and the exit
// report. Written once; each explorer is a variant `V` that supplies what differs
// (explorer/variant.h).
#pragma once

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "explorer/args.h"
#include "explorer/classify.h"
#include "explorer/ladder.h"
#include "explorer/lookahead.h"
#include "explorer/palette.h"
#include "explorer/program.h"
#include "explorer/render.h"
#include "explorer/renderer.h"
#include "explorer/trail.h"
#include "explorer/variant.h"
#include "explorer/view.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/keys.h"

namespace explorer {

// Worker threads for the look-ahead; 0 means one per hardware thread. Tests and benchmarks
// set it.
inline unsigned worker_count = 0;

// The command line of an explorer, parsed and clamped.
template <class Real>
struct Settings {
  int32_t max_iter;
  Real centerR, centerI, deltaR, deltaI;
  int16_t maxx, maxy;
  float scales;
};

// `parse` reads the four reals (the variant's parse_real unless given); the picture is at most
// `most` (what the screen modes hold, unless rendered to a file).
template <class V, class Parse>
Settings<typename V::Real> parse_settings(int argc, char** argv, Parse parse,
                                          ScreenSize most = kWindowMost) {
  using Real = typename V::Real;
  Settings<Real> s{
      .max_iter = argc > 1 ? parse_long(argv[1]) : 16384,
      .centerR = parse(argc > 2 ? argv[2] : "-0.75"),
      .centerI = parse(argc > 3 ? argv[3] : "0"),
      .deltaR = parse(argc > 4 ? argv[4] : "1.5"),
      .deltaI = parse(argc > 5 ? argv[5] : "1.125"),
      .maxx = argc > 6 ? atoi(argv[6]) : int16_t{320},
      .maxy = argc > 7 ? atoi(argv[7]) : int16_t{200},
      .scales = argc > 8 ? static_cast<float>(parse_double(argv[8])) : 0.75f,
  };
  if (s.max_iter < 1) s.max_iter = 1;
  if (s.maxx > most.width) s.maxx = static_cast<int16_t>(most.width);
  if (s.maxy > most.height) s.maxy = static_cast<int16_t>(most.height);
  if (s.maxx < 0) s.maxx = 32;
  if (s.maxy < 0) s.maxy = 24;
  if (s.scales < 0) s.scales = 0;
  if (s.scales > 1) s.scales = 1;
  return s;
}

template <class V>
Settings<typename V::Real> parse_settings(int argc, char** argv, ScreenSize most = kWindowMost) {
  return parse_settings<V>(
      argc, argv, [](const char* text) { return V::parse_real(text); }, most);
}

// `--help` or `--version` as the only argument: the usage or the version on standard output,
// and the end of the program with status 0. Any other command line is left to the program.
template <class V>
void answer_option(int argc, char** argv) {
  if (argc != 2) return;
  const std::string option = argv[1];
  if (option == "--help") {
    const std::string name = lower(V::kName);
    const char* const args =
        "[max_iter [x_center [y_center [x_delta [y_delta [maxx [maxy [BRIGHT]]]]]]]]";
    std::printf("usage: %s %s\n       %s --render FILE.gif|FILE.pcx %s\n", name.c_str(), args,
                name.c_str(), args);
    print_usage_table(V::kDeltaMinimum);
    std::printf("\n");
  } else if (option == "--version") {
    std::printf("%s version %s\n", V::kName, V::kVersion);
  } else {
    return;
  }
  pc::end_program(0);
}

// A change of view asked for by the mouse and not yet drawn: a zoom by `zoom_steps` (wheel
// steps counted together) or the way back.
template <class Real>
struct Change {
  View<Real> view;
  bool back;
  int zoom_steps;
};

// One session of an explorer: its settings, the view in force and the views before it, the
// last periodic point, and the screen it draws on. run() is the whole program; start(),
// draw() and finish() are its steps, so a view can also be drawn (and saved) without the
// idle loop.
template <Variant V>
class Explorer {
 public:
  using Real = typename V::Real;
  using ViewChange = Change<Real>;

  explicit Explorer(const Settings<Real>& s)
      : max_iter_(s.max_iter),
        maxx_(s.maxx),
        maxy_(s.maxy),
        scales_(s.scales),
        current_(V::settle({s.centerR, s.centerI, s.deltaR, s.deltaI}, maxx_, maxy_)),
        command_line_view_(current_),
        k_(V::constants(current_, maxx_, maxy_)),
        Pr_(k_.ZERO),
        Pi_(k_.ZERO),
        curR_(static_cast<int16_t>(maxx_ / 2)),
        curI_(static_cast<int16_t>(maxy_ / 2 - 2)) {}
  ~Explorer() {
    if (driver_session_ == this) {
      driver_session_ = nullptr;
      pc::set_close_handler(nullptr);
    }
  }
  Explorer(const Explorer&) = delete;
  Explorer& operator=(const Explorer&) = delete;

  // The program: start-up, then each view drawn until the user asks for another one.
  static int run(int argc, char** argv) {
    answer_option<V>(argc, argv);
    if (const std::optional<Render> render = take_render_option(argc, argv))
      return draw_to_file(*render, parse_settings<V>(argc, argv, kRenderMost));
    return run(parse_settings<V>(argc, argv));
  }

  // Draws the view with every worker, without a window, and writes the finished picture as the
  // g or p key would save it (on a screen of the picture's own size beyond the modes). 0 when
  // the file is written; a message on standard error and 1 otherwise.
  static int draw_to_file(const Render& render, const Settings<Real>& settings) {
    const ScreenSize screen = rendered_screen(settings.maxx, settings.maxy);
    use_render_frontend(static_cast<uint64_t>(std::max(settings.maxy - V::kFirstRow, 0)) *
                        static_cast<uint64_t>(std::max<int16_t>(settings.maxx, 0)));
    pc::screen().request_store(screen.width, screen.height, kRenderMost.width);
    Explorer session(settings);
    session.start();
    pc::set_close_handler([] {
      end_progress();
      std::fprintf(stderr, "%s: stopped; no picture written\n", lower(V::kName).c_str());
      pc::end_program(1);
    });
    session.draw();
    end_progress();
    return write_picture(render, lower(V::kName).c_str(), screen, settings.maxx, settings.maxy) ? 0
                                                                                                : 1;
  }
  static int run(const Settings<Real>& settings) {
    Explorer session(settings);
    session.start();
    for (;;) {
      std::optional<ViewChange> change = session.draw();
      session.apply(change ? *change : session.finish());
    }
  }

  // Opens the screen of the picture's mode with the explorer's palette; without a screen,
  // the exit report and the end of the program.
  void start() {
    pc::text_info ti;
    pc::gettextinfo(&ti);
    currentmode_ = ti.currmode;
    driver_session_ = this;
    pc::set_close_handler([this] { bye(escape_point()); });
    pc::close_on_signals();
    // However the program ends (a failed save, say), the view in force is not lost.
    view_on_end_.emplace([this] {
      if (!view_said_ && current_ != command_line_view_) say_view(this_view_again());
      view_said_ = true;
    });
    pc::installuserdriver("Svga256", DETECTVGA256);
    int gdriver = 0, gmode = 0;
    pc::initgraph(&gdriver, &gmode, "");
    if (const int errorcode = pc::graphresult(); errorcode != 0) {
      std::printf("Graphics error: %s\n", pc::grapherrormsg(errorcode));
      bye({k_.ZERO, k_.ZERO});
    }
    MyPalette();
    onedot_.resize(pc::imagesize(1, 1, 1, 1));
    pc::putpixel(1, 1, 255);
    pc::getimage(1, 1, 1, 1, onedot_.data());
    pc::putimage(1, 1, onedot_.data(), pc::XOR_PUT);
    // The front end shows the program's name already; a note on the view goes with it.
    if (const std::string t = title(); t != V::kName) pc::set_program_name(t);
    if constexpr (V::kNamesDeeper && kDeeper >= 0) {
      if (V::beyond_precision(current_, maxx_, maxy_))
        std::fprintf(stderr, "%s: this view is finer than %s draws faithfully; %s draws it: %s\n",
                     lower(V::kName).c_str(), lower(V::kName).c_str(), kLadder[kDeeper].binary,
                     command_text(deeper_command(current_)).c_str());
    }
  }

  // Draws every row of the view in force from the bottom up. Workers classify ahead; this
  // thread keeps the scan: the working dot, the key poll, the colour rule and the plot, in
  // exactly this order. A change of view asked for meanwhile ends the drawing at once and is
  // returned.
  std::optional<ViewChange> draw() {
    const int rows = maxy_ > V::kFirstRow ? maxy_ - V::kFirstRow : 0;
    const uint64_t total = static_cast<uint64_t>(rows) * static_cast<uint64_t>(maxx_);
    if (total == 0) return std::nullopt;
    const Frame<Real> frame{current_, maxx_, maxy_, max_iter_,
                            V::constants(current_, maxx_, maxy_)};
    std::shared_ptr<const Renderer> made;
    if constexpr (Renderer::kSlowToMake) {
      made = kept_renderer(current_);
      if (made == nullptr)
        if (std::optional<ViewChange> change = make_handling_keys(frame, made)) return change;
      keep_renderers(made);
    } else {
      made = std::make_shared<const Renderer>(frame);
    }
    const Renderer& renderer = *made;
    LookAhead ahead(total, worker_count != 0 ? worker_count : default_workers(),
                    [&renderer](uint64_t first, uint64_t end, const Interrupt& interrupt,
                                LookAhead& out) { renderer.classify(first, end, interrupt, out); });
    const pc::EndHook stop_workers([&ahead] { ahead.stop(); });
    lookahead_ = &ahead;
    std::optional<ViewChange> change = scan(ahead, renderer, total);
    drawing_ix_ = -1;
    lookahead_ = nullptr;
    return change;
  }

  // After a complete picture: "complete", the three tones, then keys and mouse until a
  // change of view is asked for.
  ViewChange finish() {
    show_drawing_status("complete");
    tone(700, 100);
    tone(1400, 100);
    tone(1000, 200);
    for (;;) {
      pc::wait_input();
      if (std::optional<ViewChange> change = testkey()) return *change;
    }
  }

  // Makes the change's view the view in force.
  void apply(const ViewChange& change) {
    if (change.back) {
      level_ = history_.back().level;
      history_.pop_back();
    } else {
      history_.push_back({current_, level_});
      level_ += change.zoom_steps;
    }
    current_ = V::settle(change.view, maxx_, maxy_);
    // The last drawing's status goes first: the new view's name never shows beside the old
    // picture's "complete".
    show_drawing_status("");
    pc::set_program_name(title());
    keep_view(this_view_again());
  }

  // The screen as the g or p key saves it (without the key's tones).
  // The file written; null for a program without saves.
  const char* save(bool gif) const { return V::save(gif, maxx_, maxy_); }

  const View<Real>& view() const { return current_; }
  int32_t last_period() const { return last_period_; }

  // The driver's detect hook: the mode of the session that opens the screen.
  static int DETECTVGA256() {
    return mode_for_picture(driver_session_->maxx_, driver_session_->maxy_);
  }

 private:
  using Renderer = typename V::template Renderer<V>;

  // Makes a slow renderer on a thread of its own while keys are handled and the title shows its
  // progress; a change of view asked for meanwhile stops it and is returned.
  std::optional<ViewChange> make_handling_keys(Frame<Real> frame,
                                               std::shared_ptr<const Renderer>& made) {
    Preparation preparation;
    frame.preparation = &preparation;
    pc::set_status("reference orbit 0%");  // however soon it is made
    std::atomic<bool> done{false};
    std::thread maker([&] {
      made = std::make_shared<const Renderer>(frame);
      done.store(true);
    });
    const auto stop = [&] {
      preparation.stop.stop();
      if (maker.joinable()) maker.join();
    };
    const pc::EndHook stop_at_end(stop);  // the program may end meanwhile (Escape, close)
    std::optional<ViewChange> change;
    for (int shown = 0; !done.load() && !change;) {
      if (const int percent = preparation.permille.load() / 10; percent != shown) {
        shown = percent;
        pc::set_status("reference orbit " + std::to_string(percent) + "%");
      }
      if (pc::input_waiting())
        change = testkey();
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop();
    return change;
  }

  // Slow renderers are kept for the view in force and the one a right click goes back to, so
  // that going back draws at once.
  std::shared_ptr<const Renderer> kept_renderer(const View<Real>& v) const {
    for (const auto& [view, renderer] : kept_renderers_)
      if (view == v) return renderer;
    return nullptr;
  }
  void keep_renderers(std::shared_ptr<const Renderer> current) {
    std::vector<std::pair<View<Real>, std::shared_ptr<const Renderer>>> kept;
    if (!history_.empty())
      if (std::shared_ptr<const Renderer> back = kept_renderer(history_.back().view))
        kept.emplace_back(history_.back().view, std::move(back));
    kept.emplace_back(current_, std::move(current));
    kept_renderers_ = std::move(kept);
  }

  // One worker per CPU the process may use.
  static unsigned default_workers() {
    static const unsigned cpus = usable_cpus(own_cgroup());
    return cpus;
  }

  // The scan of draw().
  std::optional<ViewChange> scan(LookAhead& ahead, const Renderer& renderer, uint64_t total) {
    uint64_t index = 0;
    int percent = 0;
    uint64_t next_percent_at = 0;  // the first pixel of the next whole percent
    for (int iy = V::kFirstRow; iy < maxy_; ++iy) {
      const int y = maxy_ - iy - 1;
      const Real cI = V::imag_of_row(iy, maxy_, current_);
      int32_t last_i = 0;
      drawing_iy_ = iy;
      for (int ix = 0; ix < maxx_; ++ix, ++index) {
        drawing_ix_ = ix;
        if (index == next_percent_at) {
          percent = static_cast<int>(index * 100 / total);
          show_drawing_status(std::to_string(percent) + "% drawn");
          next_percent_at = ((percent + 1) * total + 99) / 100;
        }
        pc::putpixel(ix, y, 15);
        // The point's real part, worked out only when the scan needs it.
        std::optional<Real> cR_value;
        auto cR = [&]() -> const Real& {
          if (!cR_value) cR_value.emplace(V::real_of_column(ix, maxx_, current_));
          return *cR_value;
        };
        if (pc::input_waiting())
          if (std::optional<ViewChange> change = testkey_while_drawing()) return change;
        // The classification, with keys handled while it is not ready yet: a result due any
        // moment is waited for by spinning, a slow one by sleeping.
        Classification c;
        bool recompute = false;
        for (int spins = 0; !ahead.try_take(index, c, recompute); ++spins) {
          if (spins < kSpins) continue;
          if (pc::input_waiting()) {
            if (std::optional<ViewChange> change = testkey_while_drawing()) return change;
          } else {
            ahead.wait_for(index, std::chrono::microseconds(2000));
          }
        }
        if (recompute) c = renderer.classify_point(cR(), cI);
        int color;
        if (c.period != 0) {
          last_i = max_iter_;
          last_period_ = c.period;
          Pr_ = cR();
          Pi_ = cI;
          color = period_color(c.period);
        } else {
          color = escape_color(c.i, ix, last_i);
        }
        pc::putpixel(ix, y, color);
        ahead.advance(index + 1);
      }
    }
    return std::nullopt;
  }
  // Looks at a result this often before sleeping on it.
  static constexpr int kSpins = 64;

  // The title's state of the drawing: "42% drawn" or "complete".
  void show_drawing_status(std::string status) {
    drawing_status_ = std::move(status);
    pc::set_status(drawing_status_);
  }

  // In cursor mode the title shows the crossing's point, to as many decimals as tell
  // neighbouring pixels apart.
  void show_crossing() const {
    const Point<Real> p = point_of_pixel<V>(current_, curR_, curI_ + 1, maxx_, maxy_);
    // One decimal more than the first that the pixel spacing changes.
    const double spacing = std::min(log10_abs(current_.deltaR) + std::log10(2.0 / maxx_),
                                    log10_abs(current_.deltaI) + std::log10(2.0 / maxy_));
    const int decimals = std::max(1, 1 + static_cast<int>(std::ceil(-spacing)));
    const std::string im = fixed_text(p.i, decimals);
    pc::set_status(fixed_text(p.r, decimals) +
                   (im.front() == '-' ? " - " + im.substr(1) : " + " + im) + "i");
  }

  // The point Escape reports at this moment: the pixel under way while drawing, the last
  // periodic point after.
  Point<Real> escape_point() const {
    if (drawing_ix_ >= 0)
      return {V::real_of_column(drawing_ix_, maxx_, current_),
              V::imag_of_row(drawing_iy_, maxy_, current_)};
    return {Pr_, Pi_};
  }

  // Drawing waits while a key is handled: the workers rest meanwhile.
  std::optional<ViewChange> testkey_while_drawing() {
    const LookAhead::Rest rest(lookahead_);
    return testkey();
  }

  // One key or mouse event; returns the change of view it asks for.
  std::optional<ViewChange> testkey() {
    const pc::Input in = pc::get_input();
    if (in.is_mouse) {
      if (!in_picture(in.mouse)) return std::nullopt;
      if (in.mouse.button == pc::MouseButton::Left) {
        place_cursor(in.mouse);
        return cursor_mode();
      }
      return change_view(in.mouse);
    }
    const int ch = in.key;
    switch (ch) {
      case 0:
        pc::getch();
        return cursor_mode();
      case 'g':
      case 'p': {
        tone(1000, 200);
        tone(1400, 100);
        const char* const file = save(ch == 'g');
        tone(1400, 100);
        tone(1000, 200);
        // Until the drawing's next percent or the next key.
        if (file != nullptr) pc::set_status(std::string("saved ") + file);
        return std::nullopt;
      }
      case 's':
        pc::set_status("paused");
        pc::sleep(10);
        tone(1400, 100);
        tone(1000, 200);
        pc::set_status(drawing_status_);
        return std::nullopt;
      case 27:
        bye(escape_point());
      default:
        return std::nullopt;
    }
  }

  void crosshair() const {
    for (int x = 0; x < maxx_; ++x) pc::putimage(x, curI_ + 1, onedot_.data(), pc::XOR_PUT);
    for (int y = 0; y < maxy_; ++y) pc::putimage(curR_, y, onedot_.data(), pc::XOR_PUT);
  }

  // Until Space (back to drawing, nothing asked) or a change of view.
  std::optional<ViewChange> cursor_mode() {
    crosshair();
    for (;;) {
      show_crossing();
      const pc::Input in = pc::get_input();
      if (in.is_mouse) {
        if (!in_picture(in.mouse)) continue;
        crosshair();
        if (in.mouse.button == pc::MouseButton::Left) {
          place_cursor(in.mouse);
        } else if (std::optional<ViewChange> change = change_view(in.mouse)) {
          return change;
        }
        crosshair();
        continue;
      }
      const int ch = in.key;
      if (ch == 0) {
        const int scan = pc::getch();
        crosshair();
        move_cursor(scan);
        crosshair();
      } else if (ch == 13) {
        bye(point_of_pixel<V>(current_, curR_, curI_ + 1, maxx_, maxy_));
      } else if (ch == 32) {
        crosshair();
        pc::set_status(drawing_status_);
        return std::nullopt;
      }
    }
  }

  void move_cursor(int scan) {
    auto set = [](int16_t& v, int value) { v = static_cast<int16_t>(value); };
    switch (scan) {
      case pc::kScanHome:
        set(curR_, 0);
        break;
      case pc::kScanUp:
        if (curI_ >= 0) set(curI_, curI_ - 1);
        break;
      case pc::kScanPgUp:
        set(curI_, -1);
        break;
      case pc::kScanLeft:
        if (curR_ > 0) set(curR_, curR_ - 1);
        break;
      case pc::kScanRight:
        if (curR_ < maxx_) set(curR_, curR_ + 1);
        break;
      case pc::kScanEnd:
        set(curR_, maxx_ - 1);
        break;
      case pc::kScanDown:
        if (curI_ < maxy_ - 1) set(curI_, curI_ + 1);
        break;
      case pc::kScanPgDn:
        set(curI_, maxy_ - 2);
        break;
      case pc::kScanIns:
        set(curR_, maxx_ / 2);
        set(curI_, V::ins_row(maxy_));
        break;
      case pc::kScanCtrlLeft:
        if (curR_ > 16) set(curR_, curR_ - 16);
        break;
      case pc::kScanCtrlRight:
        if (curR_ < maxx_ - 16) set(curR_, curR_ + 16);
        break;
      case pc::kScanCtrlUp:
        if (curI_ >= 16) set(curI_, curI_ - 16);
        break;
      case pc::kScanCtrlDown:
        if (curI_ < maxy_ - 17) set(curI_, curI_ + 16);
        break;
      default:
        break;
    }
  }

  bool in_picture(const pc::MouseEvent& m) const {
    return m.x >= 0 && m.y >= 0 && m.x < maxx_ && m.y < maxy_;
  }

  // The crossing of the crosshair's lines on the clicked pixel.
  void place_cursor(const pc::MouseEvent& m) {
    curR_ = static_cast<int16_t>(m.x);
    curI_ = static_cast<int16_t>(m.y - 1);
  }

  // Right click: back to the previous view. Wheel: zoom on the pixel under the pointer, with
  // every further wheel step already waiting counted in.
  std::optional<ViewChange> change_view(const pc::MouseEvent& m) {
    std::optional<ViewChange> change;
    if (m.button == pc::MouseButton::Right) {
      if (!history_.empty()) change = ViewChange{history_.back().view, true, 0};
      return change;
    }
    zoom(m, change);
    while (pc::input_waiting() && pc::peek_input().is_mouse) {
      const pc::MouseEvent next = pc::peek_input().mouse;
      if (next.button != pc::MouseButton::WheelUp && next.button != pc::MouseButton::WheelDown)
        break;
      pc::get_input();
      if (in_picture(next)) zoom(next, change);
    }
    return change;
  }

  // One wheel step at the pointer, counted into `change`: the zoom asked for so far.
  void zoom(const pc::MouseEvent& m, std::optional<ViewChange>& change) {
    int steps = m.button == pc::MouseButton::WheelUp ? 1 : -1;
    if (change) steps += change->zoom_steps;
    if (steps == 0) {
      change.reset();
      return;
    }
    const View<Real> next = zoomed<V>(current_, m.x, m.y, maxx_, maxy_, steps);
    if (!finite_view(next)) return;
    if (steps > 0 && V::beyond_precision(next, maxx_, maxy_)) {
      hand_over(next, level_ + steps);
      return;
    }
    change = ViewChange{next, false, steps};
  }

  // The place in the ladder of the program that zooms on past this one; -1 for none.
  static constexpr int kDeeper = deeper_index(V::kName);

  // The command line of the next program for view v, every number with all its digits.
  std::vector<std::string> deeper_command(const View<Real>& v) const {
    return {kLadder[kDeeper].binary,
            std::to_string(max_iter_),
            V::exact_text(v.centerR),
            V::exact_text(v.centerI),
            V::exact_text(v.deltaR),
            V::exact_text(v.deltaI),
            std::to_string(maxx_),
            std::to_string(maxy_),
            exact_text(static_cast<long double>(scales_))};
  }

  // Carries the view on in the program of more precision, which takes this process over with
  // the zoom `level` for its title; returns only when that program cannot be found.
  void hand_over(const View<Real>& next, int level) {
    if constexpr (kDeeper >= 0) {
      const Program& deeper = kLadder[kDeeper];
      const std::string path = find_companion(deeper.binary, deeper.build_dir);
      if (path.empty()) {
        tone(880, 200);
        std::fprintf(stderr,
                     "%s: cannot zoom in further: no %s beside this program, in the build "
                     "tree or on PATH\n",
                     lower(V::kName).c_str(), deeper.binary);
        return;
      }
      const std::vector<std::string> args = deeper_command(next);
      pc::closegraph();
      pc::textmode(currentmode_);
      std::fprintf(stderr, "%s: going on in %s at %s\n", lower(V::kName).c_str(), deeper.binary,
                   magnification_of(level).c_str());
      keep_view(command_text(args));
      view_said_ = true;
      setenv(kLevelVariable, std::to_string(level).c_str(), 1);
      pc::replace_program(path, args);
    } else {
      tone(880, 200);
      std::fprintf(stderr, "%s: cannot zoom in further: %s\n", lower(V::kName).c_str(),
                   V::beyond_text().c_str());
    }
  }

  // The program's name in the title, with the magnification and the variant's note.
  std::string title() const {
    return V::kName + magnification() + V::view_note(current_, maxx_, maxy_);
  }

  // The zoom level a program that handed its view over to this one had reached; 0 when none
  // did (or the variable holds anything but a plain number of steps).
  static int carried_level() {
    const char* text = std::getenv(kLevelVariable);
    if (text == nullptr) return 0;
    int level = 0;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, level);
    return error == std::errc() && at == end && level >= -1000000 && level <= 1000000 ? level : 0;
  }

  // "x8" for three wheel steps in, "x2^-2" for two out, "x2^54" beyond x2^40.
  static std::string magnification_of(int level) {
    if (level >= 0 && level <= 40) return "x" + std::to_string(uint64_t{1} << level);
    return "x2^" + std::to_string(level);
  }

  // For the title, after the program's name: the magnification from the view of the first
  // program's command line; nothing at that view.
  std::string magnification() const {
    if (level_ == 0 && current_ == command_line_view_) return "";
    return " " + magnification_of(level_);
  }

  // The command line that draws the view in force again, in this program.
  std::string this_view_again() const {
    return command_text({lower(V::kName), std::to_string(max_iter_),
                         V::round_trip_text(current_.centerR), V::round_trip_text(current_.centerI),
                         V::round_trip_text(current_.deltaR), V::round_trip_text(current_.deltaI),
                         std::to_string(maxx_), std::to_string(maxy_), shortest_text(scales_)});
  }

  [[noreturn]] void bye(const Point<Real>& p) {
    view_said_ = true;
    report(p, current_ == command_line_view_ ? std::string() : this_view_again());
    pc::end_program(1);
  }

  // Leaves graphics and prints the exit report with the point `p`, preceded on standard
  // error by the command `again` when there is one.
  void report(const Point<Real>& p, const std::string& again) const {
    pc::closegraph();
    pc::textmode(currentmode_);
    if (!again.empty()) say_view(again);
    std::printf("\nThank you for using %s version %s", V::kName, V::kVersion);
    std::printf("\nWritten by the Mandelbrot explorer developers");
    std::printf("\n%s requires SuperVGA and files in SVGA256.BGI\n", V::kName);
    std::printf("\nusage:");
    std::printf("\n%s max_iter x_center y_center x_delta y_delta maxx maxy", V::kName);
    print_usage_table(V::kDeltaMinimum);
    std::printf("\nTry:%s %s\n", V::kName, V::kTry);
    std::printf("\nLast period found: %ld", static_cast<long>(last_period_));
    std::printf("\nCursor or Last point evaluated:\n");
    V::print_point(p.r, p.i);
  }

  struct Visited {
    View<Real> view;
    int level;
  };

  // The session that the driver's detect hook (a plain function) asks for its mode.
  static inline Explorer* driver_session_ = nullptr;

  const int32_t max_iter_;
  const int16_t maxx_, maxy_;
  const float scales_;
  View<Real> current_;
  const View<Real> command_line_view_;
  const Constants<Real> k_;       // of the command line's view
  std::vector<Visited> history_;  // the views before, the last one latest
  // Wheel steps in from the command line's view (of the program that handed it over, if any).
  int level_ = carried_level();
  static constexpr const char* kLevelVariable = "MANDELSUITE_ZOOM_LEVEL";
  int32_t last_period_ = 0;
  Real Pr_, Pi_;  // the last point found periodic
  unsigned char currentmode_ = 3;
  std::vector<uint8_t> onedot_;
  int16_t curR_, curI_;             // the crosshair
  LookAhead* lookahead_ = nullptr;  // while drawing
  std::optional<pc::EndHook> view_on_end_;
  std::vector<std::pair<View<Real>, std::shared_ptr<const Renderer>>> kept_renderers_;
  std::string drawing_status_;            // what the title says of the drawing outside key handling
  bool view_said_ = false;                // the line of the view in force is on standard error
  int drawing_ix_ = -1, drawing_iy_ = 0;  // the pixel under way; -1 when not drawing
};

}  // namespace explorer
