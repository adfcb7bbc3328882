// A renderer classifies the pixels of one view. It is made for the view before the workers
// start (where it may prepare what every pixel shares) and lives as long as the view is drawn.
// One that may take long to make says so (kSlowToMake): it is then made on a thread of its
// own while the scan handles keys, reporting its progress and stopping when asked. The direct
// renderer classifies each pixel's point on its own.
#pragma once

#include <atomic>
#include <cstdint>

#include "explorer/classify.h"
#include "explorer/lookahead.h"
#include "explorer/view.h"

namespace explorer {

// How far the making of a slow renderer has come, in thousandths, and the stop it obeys.
struct Preparation {
  std::atomic<int> permille{0};
  StopFlag stop;
};

// What a renderer is made for: the view, the picture's size and the iteration limit; and, for
// a slow one, its preparation.
template <class Real>
struct Frame {
  View<Real> view;
  int16_t maxx, maxy;
  int32_t max_iter;
  Constants<Real> k;
  Preparation* preparation = nullptr;
};

template <class V>
class DirectRenderer {
 public:
  using Real = typename V::Real;
  static constexpr bool kSlowToMake = false;

  explicit DirectRenderer(const Frame<Real>& frame) : f_(frame) {}

  // A worker's share: pixels first..end-1 of the scan and the chunks it can have on top
  // without waiting; those on the general path V::kOrbitLanes side by side, a lane refilled
  // as soon as its pixel ends.
  void classify(uint64_t first, uint64_t end, const Interrupt& interrupt, LookAhead& out) const {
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
    const uint64_t width = static_cast<uint64_t>(f_.maxx);
    for (;;) {
      while (busy < kLanes && (index < end || out.more(index, end))) {
        const int iy = V::kFirstRow + static_cast<int>(index / width);
        const int ix = static_cast<int>(index % width);
        if (iy != row) {
          cI = V::imag_of_row(iy, f_.maxy, f_.view);
          row = iy;
        }
        const Real cR = V::real_of_column(ix, f_.maxx, f_.view);
        Classification result;
        Lane& lane = lanes[busy];
        const bool settled =
            classify_start<V>(cR, cI, f_.max_iter, f_.k, &interrupt, result, lane.orbit);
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
      const unsigned ended = run_orbits<kLanes>(busy, orbits, f_.max_iter, f_.k, &interrupt);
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
      if (interrupt.stopped()) return;
    }
  }

  // One point on the scan's thread: a pixel a worker could not finish.
  Classification classify_point(const Real& cR, const Real& cI) const {
    return explorer::classify<V>(cR, cI, f_.max_iter, f_.k);
  }

 private:
  Frame<Real> f_;
};

}  // namespace explorer
