// What a worker's long computations look at on every checkpoint: whether to give the pixel up
// (the drawing ends) or to hold it where it is, its state kept, while the drawing waits.
#pragma once

#include <atomic>

namespace explorer {

class Interrupt {
 public:
  // At a checkpoint: true when the work is to be given up. Holds the calling worker there
  // while the drawing rests. One relaxed load while nothing is asked for.
  bool stopped() const { return raised_.load(std::memory_order_relaxed) && hold(); }

 protected:
  Interrupt() = default;
  ~Interrupt() = default;
  // Called once something is asked for: waits while resting; true when stopping.
  virtual bool hold() const = 0;
  std::atomic<bool> raised_{false};  // a stop or a rest is asked for
};

// An interrupt that only stops: for work outside the look-ahead.
class StopFlag final : public Interrupt {
 public:
  void stop() { raised_.store(true); }

 private:
  bool hold() const override { return true; }
};

}  // namespace explorer
