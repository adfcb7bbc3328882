// The explorer: start-up from the command line, the scan that draws the picture pixel by
// pixel from the bottom row up, the key handler with its crosshair, and the exit report.
// Written once; each explorer is a variant `V` that supplies what differs (see morvante.h).
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "explorer/args.h"
#include "explorer/classify.h"
#include "explorer/lookahead.h"
#include "explorer/palette.h"
#include "explorer/view.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/keys.h"

namespace explorer {

// Worker threads for the look-ahead; 0 means one per hardware thread.
inline unsigned worker_count = 0;

struct ScreenSize {
  uint16_t width, height;
};

// The command line of an explorer, parsed and clamped.
template <class Real>
struct Settings {
  int32_t max_iter;
  Real centerR, centerI, deltaR, deltaI;
  int16_t maxx, maxy;
  float scales;
};

template <class V>
Settings<typename V::Real> parse_settings(int argc, char** argv) {
  using Real = typename V::Real;
  Settings<Real> s{
      .max_iter = argc > 1 ? parse_long(argv[1]) : 16384,
      .centerR = argc > 2 ? V::parse_real(argv[2]) : Real(-0.75L),
      .centerI = argc > 3 ? V::parse_real(argv[3]) : Real(0.0L),
      .deltaR = argc > 4 ? V::parse_real(argv[4]) : Real(1.5L),
      .deltaI = argc > 5 ? V::parse_real(argv[5]) : Real(1.125L),
      .maxx = argc > 6 ? atoi(argv[6]) : int16_t{320},
      .maxy = argc > 7 ? atoi(argv[7]) : int16_t{200},
      .scales = argc > 8 ? static_cast<float>(parse_double(argv[8])) : 0.75f,
  };
  if (s.max_iter < 1) s.max_iter = 1;
  if (s.maxx > 1024) s.maxx = 1024;
  if (s.maxy > 768) s.maxy = 768;
  if (s.maxx < 0) s.maxx = 32;
  if (s.maxy < 0) s.maxy = 24;
  if (s.scales < 0) s.scales = 0;
  if (s.scales > 1) s.scales = 1;
  return s;
}

// The 256-colour mode that holds a picture of maxx x maxy: its driver mode and size.
int mode_for_picture(int16_t maxx, int16_t maxy);
ScreenSize screen_for_picture(int16_t maxx, int16_t maxy);

void tone(unsigned freq_hz, unsigned duration_ms);
void print_usage_table();  // the parameter table lines of the exit report

// Number text: the shortest that reads back as exactly the same value (through the command
// line's parser), and every digit of the exact value.
std::string shortest_text(long double x);
std::string shortest_text(float x);
std::string exact_text(long double x);

// The executable `name` that goes with this program: beside its own executable, then where
// the build tree puts it (../`build_dir`/`name`), then on PATH. Empty when there is none.
std::string find_companion(const std::string& name, const std::string& build_dir);

// "morvante 100 -0.75 0 1.5 1.125 320 200 0.75" from the program's name and its arguments.
std::string command_text(const std::vector<std::string>& args);

template <class V>
class Explorer {
 public:
  using Real = typename V::Real;

  static int run(int argc, char** argv) {
    k = V::constants();
    parse(argc, argv);
    pc::text_info ti;
    pc::gettextinfo(&ti);
    currentmode = ti.currmode;
    pc::set_close_handler(close_button);
    pc::installuserdriver("Svga256", DETECTVGA256);
    int gdriver = 0, gmode = 0;
    pc::initgraph(&gdriver, &gmode, "");
    if (const int errorcode = pc::graphresult(); errorcode != 0) {
      std::printf("Graphics error: %s\n", pc::grapherrormsg(errorcode));
      bye(k.ZERO, k.ZERO);
    }
    MyPalette();
    onedot.resize(pc::imagesize(1, 1, 1, 1));
    pc::putpixel(1, 1, 255);
    pc::getimage(1, 1, 1, 1, onedot.data());
    pc::putimage(1, 1, onedot.data(), pc::XOR_PUT);
    Pr = k.ZERO;
    Pi = k.ZERO;
    curR = static_cast<int16_t>(maxx / 2);
    curI = static_cast<int16_t>(maxy / 2 - 2);
    pc::at_end([] {
      if (lookahead != nullptr) lookahead->stop();
    });

    // Each pass draws the view in force; a change of view ends it and starts the next.
    for (;;) {
      draw();
      if (!change) {
        tone(700, 100);
        tone(1400, 100);
        tone(1000, 200);
        pc::set_status("complete");
        while (!change) {
          pc::wait_input();
          testkey(Pr, Pi);
        }
      }
      if (change->back) {
        level = history.back().level;
        history.pop_back();
      } else {
        history.push_back({current, level});
        level += change->zoom_steps;
      }
      current = change->view;
      change.reset();
      pc::set_program_name(V::kName + magnification());
    }
  }

  static int DETECTVGA256() { return mode_for_picture(maxx, maxy); }

 private:
  static const View<Real>& view() { return current; }

  static void parse(int argc, char** argv) {
    Settings<Real> s = parse_settings<V>(argc, argv);
    max_iter = s.max_iter;
    current = {s.centerR, s.centerI, s.deltaR, s.deltaI, k.TWO};
    command_line_view = current;
    maxx = s.maxx;
    maxy = s.maxy;
    scales = s.scales;
  }

  // Draws every row from the bottom up. Workers classify ahead; this thread keeps the scan:
  // the working dot, the key poll, the colour rule and the plot, in exactly this order.
  // A change of view abandons the drawing at once.
  static void draw() {
    const int first_row = V::kFirstRow;
    const int rows = maxy > first_row ? maxy - first_row : 0;
    const uint64_t total = static_cast<uint64_t>(rows) * static_cast<uint64_t>(maxx);
    if (total == 0) return;
    auto ahead = std::make_unique<LookAhead>(
        total, worker_count != 0 ? worker_count : std::max(1u, std::thread::hardware_concurrency()),
        classify_chunk);
    lookahead = ahead.get();
    scan(*ahead, total);
    drawing_ix = -1;
    lookahead = nullptr;
    ahead->stop();
  }

  // The scan of draw(); it returns at once when a change of view is asked for.
  static void scan(LookAhead& ahead, uint64_t total) {
    uint64_t index = 0;
    int percent = 0;
    uint64_t next_percent_at = 0;  // the first pixel of the next whole percent
    for (int iy = V::kFirstRow; iy < maxy; ++iy) {
      const int y = maxy - iy - 1;
      const Real cI = V::imag_of_row(iy, maxy, view());
      int32_t last_i = 0;
      drawing_iy = iy;
      for (int ix = 0; ix < maxx; ++ix, ++index) {
        drawing_ix = ix;
        if (index == next_percent_at) {
          percent = static_cast<int>(index * 100 / total);
          pc::set_status(std::to_string(percent) + "% drawn");
          next_percent_at = ((percent + 1) * total + 99) / 100;
        }
        pc::putpixel(ix, y, 15);
        // The point's real part, worked out only when the scan needs it.
        std::optional<Real> cR_value;
        auto cR = [&]() -> const Real& {
          if (!cR_value) cR_value.emplace(V::real_of_column(ix, maxx, view()));
          return *cR_value;
        };
        if (pc::input_waiting()) testkey_while_drawing(cR(), cI);
        Classification c;
        if (change || !take(index, cR, cI, c)) return;
        int color;
        if (c.period != 0) {
          last_i = max_iter;
          last_period = c.period;
          Pr = cR();
          Pi = cI;
          color = period_color(c.period);
        } else {
          color = escape_color(c.i, ix, last_i);
        }
        pc::putpixel(ix, y, color);
        ahead.advance(index + 1);
      }
    }
  }

  // A worker's share: the pixels first..end-1 and the chunks it can have on top without
  // waiting; those on the general path V::kOrbitLanes side by side, a lane refilled as soon as
  // its pixel ends.
  static void classify_chunk(uint64_t first, uint64_t end, const std::atomic<bool>& stopping,
                             LookAhead& out) {
    static thread_local bool started = (V::worker_begin(), true);
    (void)started;
    constexpr int kLanes = V::kOrbitLanes;
    struct Lane {
      Orbit<Real> orbit;
      uint64_t index;
      bool finished;
    };
    Lane lanes[kLanes];
    Orbit<Real>* orbits[kLanes];
    for (int n = 0; n < kLanes; ++n) orbits[n] = &lanes[n].orbit;
    int busy = 0;  // lanes[0..busy-1] are in use
    uint64_t index = first;
    int row = -1;  // the row whose imaginary part cI holds
    Real cI;
    for (;;) {
      while (busy < kLanes && (index < end || out.more(index, end))) {
        const int iy = V::kFirstRow + static_cast<int>(index / static_cast<uint64_t>(maxx));
        const int ix = static_cast<int>(index % static_cast<uint64_t>(maxx));
        if (iy != row) {
          cI = V::imag_of_row(iy, maxy, view());
          row = iy;
        }
        const Real cR = V::real_of_column(ix, maxx, view());
        Classification result;
        Lane& lane = lanes[busy];
        const bool settled = classify_start<V>(cR, cI, max_iter, k, &stopping, result, lane.orbit);
        const bool finished = V::worker_pixel_done();
        if (settled) {
          out.publish(index, result, finished);
        } else {
          lane.index = index;
          lane.finished = finished;
          ++busy;
        }
        ++index;
      }
      if (busy == 0) return;
      const unsigned ended = run_some_lanes<kLanes>(busy, orbits, max_iter, k, &stopping);
      int kept = 0;
      for (int n = 0; n < busy; ++n) {
        const Lane& lane = lanes[n];
        if (ended & (1u << n)) {
          out.publish(lane.index, {lane.orbit.period, lane.orbit.i}, lane.finished);
        } else {
          if (kept != n) lanes[kept] = lane;
          ++kept;
        }
      }
      busy = kept;
      if (stopping.load(std::memory_order_relaxed)) return;
    }
  }

  // The classification of pixel `index`, handling keys while it is not ready yet; false when
  // a change of view came meanwhile.
  template <class RealPart>
  static bool take(uint64_t index, RealPart& cR, const Real& cI, Classification& c) {
    bool recompute = false;
    // A result due any moment is waited for by spinning; a slow one by sleeping, with keys
    // handled meanwhile.
    for (int spins = 0; !lookahead->try_take(index, c, recompute); ++spins) {
      if (spins < kSpins) continue;
      if (pc::input_waiting()) {
        testkey_while_drawing(cR(), cI);
        if (change) return false;
      } else {
        lookahead->wait_for(index, std::chrono::microseconds(2000));
      }
    }
    if (recompute) c = classify<V>(cR(), cI, max_iter, k);
    return true;
  }
  // Looks at a result this often before sleeping on it.
  static constexpr int kSpins = 64;

  // Drawing waits while a key is handled: the workers rest meanwhile.
  static void testkey_while_drawing(const Real& cR, const Real& cI) {
    const LookAhead::Rest rest(lookahead);
    testkey(cR, cI);
  }

  static void testkey(const Real& cR, const Real& cI) {
    const pc::Input in = pc::get_input();
    if (in.is_mouse) {
      if (!in_picture(in.mouse)) return;
      if (in.mouse.button == pc::MouseButton::Left) {
        place_cursor(in.mouse);
        cursor_mode(cR, cI);
      } else {
        change_view(in.mouse, cR, cI);
      }
      return;
    }
    const int ch = in.key;
    switch (ch) {
      case 0:
        pc::getch();
        cursor_mode(cR, cI);
        return;
      case 'g':
      case 'p':
        save(ch == 'g');
        return;
      case 's':
        pc::sleep(10);
        tone(1400, 100);
        tone(1000, 200);
        return;
      case 27:
        bye(cR, cI);
      default:
        return;
    }
  }

  static void save(bool gif) {
    tone(1000, 200);
    tone(1400, 100);
    V::save(gif, maxx, maxy);
    tone(1400, 100);
    tone(1000, 200);
  }

  static void crosshair() {
    for (int x = 0; x < maxx; ++x) pc::putimage(x, curI + 1, onedot.data(), pc::XOR_PUT);
    for (int y = 0; y < maxy; ++y) pc::putimage(curR, y, onedot.data(), pc::XOR_PUT);
  }

  // `cR`, `cI`: the point an exit report made at a hand-over shows, as at Escape.
  static void cursor_mode(const Real& cR, const Real& cI) {
    crosshair();
    for (;;) {
      const pc::Input in = pc::get_input();
      if (in.is_mouse) {
        if (!in_picture(in.mouse)) continue;
        crosshair();
        if (in.mouse.button == pc::MouseButton::Left) {
          place_cursor(in.mouse);
        } else {
          change_view(in.mouse, cR, cI);
          if (change) return;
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
        const Point<Real> p = point_of_pixel<V>(current, curR, curI + 1, maxx, maxy);
        bye(p.r, p.i);
      } else if (ch == 32) {
        crosshair();
        return;
      }
    }
  }

  static void move_cursor(int scan) {
    auto set = [](int16_t& v, int value) { v = static_cast<int16_t>(value); };
    switch (scan) {
      case pc::kScanHome:
        set(curR, 0);
        break;
      case pc::kScanUp:
        if (curI >= 0) set(curI, curI - 1);
        break;
      case pc::kScanPgUp:
        set(curI, -1);
        break;
      case pc::kScanLeft:
        if (curR > 0) set(curR, curR - 1);
        break;
      case pc::kScanRight:
        if (curR < maxx) set(curR, curR + 1);
        break;
      case pc::kScanEnd:
        set(curR, maxx - 1);
        break;
      case pc::kScanDown:
        if (curI < maxy - 1) set(curI, curI + 1);
        break;
      case pc::kScanPgDn:
        set(curI, maxy - 2);
        break;
      case pc::kScanIns:
        set(curR, maxx / 2);
        set(curI, V::ins_row(maxy));
        break;
      case pc::kScanCtrlLeft:
        if (curR > 16) set(curR, curR - 16);
        break;
      case pc::kScanCtrlRight:
        if (curR < maxx - 16) set(curR, curR + 16);
        break;
      case pc::kScanCtrlUp:
        if (curI >= 16) set(curI, curI - 16);
        break;
      case pc::kScanCtrlDown:
        if (curI < maxy - 17) set(curI, curI + 16);
        break;
      default:
        break;
    }
  }

  static bool in_picture(const pc::MouseEvent& m) {
    return m.x >= 0 && m.y >= 0 && m.x < maxx && m.y < maxy;
  }

  // The crossing of the crosshair's lines on the clicked pixel.
  static void place_cursor(const pc::MouseEvent& m) {
    curR = static_cast<int16_t>(m.x);
    curI = static_cast<int16_t>(m.y - 1);
  }

  // Right click: back to the previous view. Wheel: zoom on the pixel under the pointer, with
  // every further wheel step already waiting counted in.
  static void change_view(const pc::MouseEvent& m, const Real& cR, const Real& cI) {
    if (m.button == pc::MouseButton::Right) {
      if (!history.empty()) change = Change{history.back().view, true, 0};
      return;
    }
    zoom(m, cR, cI);
    while (pc::input_waiting() && pc::peek_input().is_mouse) {
      const pc::MouseEvent next = pc::peek_input().mouse;
      if (next.button != pc::MouseButton::WheelUp && next.button != pc::MouseButton::WheelDown)
        break;
      pc::get_input();
      if (in_picture(next)) zoom(next, cR, cI);
    }
  }

  static void zoom(const pc::MouseEvent& m, const Real& cR, const Real& cI) {
    int steps = m.button == pc::MouseButton::WheelUp ? 1 : -1;
    if (change && !change->back) steps += change->zoom_steps;
    if (steps == 0) {
      change.reset();
      return;
    }
    const View<Real> next = zoomed<V>(current, m.x, m.y, maxx, maxy, steps);
    if (!finite_view(next)) return;
    if (steps > 0 && V::beyond_precision(next, maxx, maxy)) {
      hand_over(next, cR, cI);
      return;
    }
    change = Change{next, false, steps};
  }

  // Carries the view on in the program of more precision, which takes this process over
  // after the exit report; returns only when that program cannot be found.
  static void hand_over(const View<Real>& next, const Real& cR, const Real& cI) {
    if constexpr (V::kDeeper != nullptr) {
      const std::string path = find_companion(V::kDeeper, V::kDeeperDir);
      if (path.empty()) {
        tone(880, 200);
        std::fprintf(stderr,
                     "%s: cannot zoom in further: no %s beside this program, in the build "
                     "tree or on PATH\n",
                     lower(V::kName).c_str(), V::kDeeper);
        return;
      }
      const std::vector<std::string> args = {V::kDeeper,
                                             std::to_string(max_iter),
                                             V::exact_text(next.centerR),
                                             V::exact_text(next.centerI),
                                             V::exact_text(next.deltaR),
                                             V::exact_text(next.deltaI),
                                             std::to_string(maxx),
                                             std::to_string(maxy),
                                             exact_text(static_cast<long double>(scales))};
      report(cR, cI, command_text(args));
      pc::replace_program(path, args);
    }
  }

  // For the title, after the program's name: " x8" for three steps in, " x2^-2" for two out;
  // nothing at the command line's view.
  static std::string magnification() {
    if (current == command_line_view) return "";
    if (level >= 0 && level <= 40) return " x" + std::to_string(uint64_t{1} << level);
    return " x2^" + std::to_string(level);
  }

  static std::string lower(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  }

  // The command line that draws the view in force again, in this program.
  static std::string this_view_again() {
    return command_text({lower(V::kName), std::to_string(max_iter),
                         V::round_trip_text(current.centerR), V::round_trip_text(current.centerI),
                         V::round_trip_text(current.deltaR), V::round_trip_text(current.deltaI),
                         std::to_string(maxx), std::to_string(maxy), shortest_text(scales)});
  }

  // The window's close button: the exit report that Escape gives at this moment, with the
  // point of the pixel under way while drawing, the last periodic point after.
  [[noreturn]] static void close_button() {
    if (drawing_ix >= 0)
      bye(V::real_of_column(drawing_ix, maxx, view()), V::imag_of_row(drawing_iy, maxy, view()));
    bye(Pr, Pi);
  }

  [[noreturn]] static void bye(const Real& x, const Real& y) {
    report(x, y, current == command_line_view ? std::string() : this_view_again());
    pc::end_program(1);
  }

  // Leaves graphics and prints the exit report, preceded on standard error by the command
  // `again` when there is one.
  static void report(const Real& x, const Real& y, const std::string& again) {
    pc::closegraph();
    pc::textmode(currentmode);
    if (!again.empty()) std::fprintf(stderr, "To draw this view again: %s\n", again.c_str());
    std::printf("\nThank you for using %s version %s", V::kName, V::kVersion);
    std::printf("\nWritten by the Mandelbrot explorer developers");
    std::printf("\n%s requires SuperVGA and files in SVGA256.BGI\n", V::kName);
    std::printf("\nusage:");
    std::printf("\n%s max_iter x_center y_center x_delta y_delta maxx maxy", V::kName);
    print_usage_table();
    std::printf("\nTry:%s %s\n", V::kName, V::kTry);
    std::printf("\nLast period found: %ld", static_cast<long>(last_period));
    std::printf("\nCursor or Last point evaluated:\n");
    V::print_point(x, y);
  }

  // A change of view asked for and not yet drawn: a zoom by `zoom_steps` (wheel steps
  // counted together) or the way back.
  struct Change {
    View<Real> view;
    bool back;
    int zoom_steps;
  };

  // Program-wide state.
  static inline int16_t maxx = 320, maxy = 200;
  static inline View<Real> current, command_line_view;
  struct Visited {
    View<Real> view;
    int level;
  };
  static inline std::vector<Visited> history;  // the views before, the last one latest
  static inline int level = 0;                 // wheel steps in from the command line's view
  static inline std::optional<Change> change;
  static inline Constants<Real> k;
  static inline unsigned char currentmode = 3;
  static inline std::vector<uint8_t> onedot;
  static inline int16_t curR = 0, curI = 0;
  static inline int32_t last_period = 0;
  static inline int32_t max_iter = 16384;
  static inline Real Pr, Pi;
  static inline LookAhead* lookahead = nullptr;
  static inline int drawing_ix = -1, drawing_iy = 0;  // the pixel under way; -1 when not drawing
};

}  // namespace explorer
