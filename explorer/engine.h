// The explorer: start-up from the command line, the scan that draws the picture pixel by
// pixel from the bottom row up, the key handler with its crosshair, and the exit report.
// Written once; each explorer is a variant `V` that supplies what differs (see morvante.h).
#pragma once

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
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/keys.h"

namespace explorer {

// Worker threads for the look-ahead; 0 means one per hardware thread.
inline unsigned worker_count = 0;

// The view of the complex plane, as the mappings of a variant read it.
template <class Real>
struct View {
  const Real &centerR, &centerI, &deltaR, &deltaI, &TWO;
};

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

    draw();

    tone(700, 100);
    tone(1400, 100);
    tone(1000, 200);
    pc::set_status("complete");
    for (;;) {
      pc::wait_key();
      testkey(Pr, Pi);
    }
  }

  static int DETECTVGA256() { return mode_for_picture(maxx, maxy); }

 private:
  static View<Real> view() { return {centerR, centerI, deltaR, deltaI, k.TWO}; }

  static void parse(int argc, char** argv) {
    Settings<Real> s = parse_settings<V>(argc, argv);
    max_iter = s.max_iter;
    centerR = s.centerR;
    centerI = s.centerI;
    deltaR = s.deltaR;
    deltaI = s.deltaI;
    maxx = s.maxx;
    maxy = s.maxy;
    scales = s.scales;
  }

  // Draws every row from the bottom up. Workers classify ahead; this thread keeps the scan:
  // the working dot, the key poll, the colour rule and the plot, in exactly this order.
  static void draw() {
    const int first_row = V::kFirstRow;
    const int rows = maxy > first_row ? maxy - first_row : 0;
    const uint64_t total = static_cast<uint64_t>(rows) * static_cast<uint64_t>(maxx);
    if (total == 0) return;
    auto ahead = std::make_unique<LookAhead>(
        total, worker_count != 0 ? worker_count : std::max(1u, std::thread::hardware_concurrency()),
        classify_chunk);
    lookahead = ahead.get();
    pc::at_end([] {
      if (lookahead != nullptr) lookahead->stop();
    });

    uint64_t index = 0;
    int percent = 0;
    uint64_t next_percent_at = 0;  // the first pixel of the next whole percent
    for (int iy = first_row; iy < maxy; ++iy) {
      const int y = maxy - iy - 1;
      const Real cI = V::imag_of_row(iy, maxy, view());
      int32_t last_i = 0;
      for (int ix = 0; ix < maxx; ++ix, ++index) {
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
        if (pc::kbhit()) testkey_while_drawing(cR(), cI);
        const Classification c = take(index, cR, cI);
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
        ahead->advance(index + 1);
      }
    }
    lookahead = nullptr;
    ahead->stop();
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

  // The classification of pixel `index`, handling keys while it is not ready yet.
  template <class RealPart>
  static Classification take(uint64_t index, RealPart& cR, const Real& cI) {
    Classification c;
    bool recompute = false;
    // A result due any moment is waited for by spinning; a slow one by sleeping, with keys
    // handled meanwhile.
    for (int spins = 0; !lookahead->try_take(index, c, recompute); ++spins) {
      if (spins < kSpins) continue;
      if (pc::kbhit())
        testkey_while_drawing(cR(), cI);
      else
        lookahead->wait_for(index, std::chrono::microseconds(2000));
    }
    if (recompute) c = classify<V>(cR(), cI, max_iter, k);
    return c;
  }
  // Looks at a result this often before sleeping on it.
  static constexpr int kSpins = 64;

  // Drawing waits while a key is handled: the workers rest meanwhile.
  static void testkey_while_drawing(const Real& cR, const Real& cI) {
    const LookAhead::Rest rest(lookahead);
    testkey(cR, cI);
  }

  static void testkey(const Real& cR, const Real& cI) {
    const int ch = pc::getch();
    switch (ch) {
      case 0:
        pc::getch();
        cursor_mode();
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

  static void cursor_mode() {
    crosshair();
    for (;;) {
      const int ch = pc::getch();
      if (ch == 0) {
        const int scan = pc::getch();
        crosshair();
        move_cursor(scan);
        crosshair();
      } else if (ch == 13) {
        const int iy = static_cast<int16_t>(maxy - curI - 2);
        const Real cR = V::real_of_column(curR, maxx, view());
        const Real cI = V::imag_of_row(iy, maxy, view());
        bye(cR, cI);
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

  [[noreturn]] static void bye(const Real& x, const Real& y) {
    pc::closegraph();
    pc::textmode(currentmode);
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
    pc::end_program(1);
  }

  // Program-wide state.
  static inline int16_t maxx = 320, maxy = 200;
  static inline Real centerR, centerI, deltaR, deltaI;
  static inline Constants<Real> k;
  static inline unsigned char currentmode = 3;
  static inline std::vector<uint8_t> onedot;
  static inline int16_t curR = 0, curI = 0;
  static inline int32_t last_period = 0;
  static inline int32_t max_iter = 16384;
  static inline Real Pr, Pi;
  static inline LookAhead* lookahead = nullptr;
};

}  // namespace explorer
