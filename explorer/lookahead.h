// Worker threads that classify the pixels of a picture ahead of the scan, in scan order.
// The scan takes the results one by one; it may wait for one, and it stays in charge of
// everything that is seen.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "explorer/classify.h"
#include "explorer/interrupt.h"

namespace explorer {

// Memory in 2 MiB pages where the system gives them: the slots of a large picture then cost a
// few page faults instead of thousands while the picture starts.
template <class T>
struct HugePageAllocator {
  using value_type = T;
  static constexpr size_t kHugePage = size_t{2} << 20;
  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) {}
  static size_t rounded(size_t n) {
    return (n * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage;
  }
  // Maps one page more than needed and gives back the unaligned ends.
  T* allocate(size_t n) {
    const size_t size = rounded(n);
    void* p =
        mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    char* const start = static_cast<char*>(p);
    char* const aligned = reinterpret_cast<char*>(
        (reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
    if (aligned != start) munmap(start, aligned - start);
    munmap(aligned + size, start + kHugePage - aligned);
    madvise(aligned, size, MADV_HUGEPAGE);
    return reinterpret_cast<T*>(aligned);
  }
  void deallocate(T* p, size_t n) { munmap(p, rounded(n)); }
  template <class U>
  bool operator==(const HugePageAllocator<U>&) const {
    return true;
  }
};

// The look-ahead is the workers' interrupt: its checkpoints hold them while drawing rests and
// give their pixels up once it stops.
class LookAhead final : public Interrupt {
 public:
  // Classifies the pixels first..end-1 (in scan order) and hands each result to publish(),
  // in any order; more() may extend the share. `interrupt` is looked at on every checkpoint.
  using Classifier =
      std::function<void(uint64_t first, uint64_t end, const Interrupt& interrupt, LookAhead& out)>;

  // How far ahead of the scan the workers may run, in pixels: the largest picture (1024 x 768)
  // and more, so a worker that is held up (a slow pixel, a core taken by another program)
  // never stops the others; the workers rest while drawing waits instead.
  static constexpr uint64_t kWindow = 1 << 20;
  // Pixels a worker claims at a time: fewer claims on the shared counter.
  static constexpr uint64_t kChunk = 16;
  // Results the scan waits for at once when it has caught up with the workers: fewer
  // wake-ups, which the waking worker pays for.
  static constexpr uint64_t kBatch = 1024;
  // The scan tells the workers its position every this many pixels, since every worker reads
  // it; the window is counted from that position, less this lag.
  static constexpr uint64_t kAdvanceStride = 256;
  // Slots for the results: no worker runs kWindow past the scan, so twice that many serve any
  // picture, each slot once more after the scan has taken its result.
  static constexpr uint64_t kRing = 2 * kWindow;

  LookAhead(uint64_t pixels, unsigned workers, Classifier classify)
      : pixels_(pixels),
        slots_(std::min(std::bit_ceil(std::max<uint64_t>(pixels, 1)), kRing)),
        mask_(slots_.size() - 1),
        classify_(std::move(classify)) {
    for (unsigned w = 0; w < workers; ++w) threads_.emplace_back([this] { work(); });
  }
  ~LookAhead() { stop(); }

  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

  // Stops the workers; a pixel under way is abandoned at its next checkpoint.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_.store(true);
      raised_.store(true);
    }
    ahead_cv_.notify_all();
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }

  // While drawing waits (a key handler runs), every worker sleeps at its next checkpoint (or
  // before its next pixel), its orbits kept; resume() lets them go on from where they are.
  void pause() {
    resting_.store(true);
    raised_.store(true);
  }
  void resume() {
    {
      std::lock_guard lock(mutex_);
      resting_.store(false);
      raised_.store(stopping_.load());
    }
    ahead_cv_.notify_all();
  }

  // Rests the workers for the life of the object.
  class Rest {
   public:
    explicit Rest(LookAhead* ahead) : ahead_(ahead) {
      if (ahead_ != nullptr) ahead_->pause();
    }
    ~Rest() {
      if (ahead_ != nullptr) ahead_->resume();
    }
    Rest(const Rest&) = delete;
    Rest& operator=(const Rest&) = delete;

   private:
    LookAhead* ahead_;
  };

  // Called by a classifier whose share is done: claims the next chunk into first..end-1 if
  // the worker may start it at once (inside the window, not resting, not stopping). A worker
  // that keeps several pixels under way then refills them without draining first.
  bool more(uint64_t& first, uint64_t& end) {
    uint64_t next = next_.load(std::memory_order_relaxed);
    for (;;) {
      if (next >= pixels_) return false;
      const uint64_t last = std::min<uint64_t>(next + kChunk, pixels_) - 1;
      if (!may_start(last)) return false;
      if (next_.compare_exchange_weak(next, next + kChunk, std::memory_order_relaxed)) break;
    }
    first = next;
    end = std::min<uint64_t>(next + kChunk, pixels_);
    return true;
  }

  // A worker's result for pixel `index`. `finished` false: the scanning thread must compute
  // it again (the worker met something only that thread may handle).
  void publish(uint64_t index, const Classification& result, bool finished) {
    if (stopping_.load(std::memory_order_relaxed)) return;
    // Sequentially consistent store and load, against the same pair in wait_for: either the
    // scan sees the result, or this sees the scan waiting for it.
    slot(index).store(pack(finished ? kReady : kRecompute, result));
    if (waiting_for_.load() == index) {
      std::lock_guard lock(mutex_);
      done_cv_.notify_all();
    }
  }

  // The result of pixel `index`, when it is ready; false (with `out` untouched) when not yet.
  // A pixel the worker could not finish comes back as ready with `recompute` set. A result
  // is taken once: its slot then serves pixel index + kRing.
  bool try_take(uint64_t index, Classification& out, bool& recompute) {
    const uint64_t word = slot(index).load(std::memory_order_acquire);
    if (word == 0) return false;
    slot(index).store(0, std::memory_order_relaxed);
    out = {static_cast<int32_t>(word >> 31 & kField), static_cast<int32_t>(word & kField)};
    recompute = word >> 62 == kRecompute;
    return true;
  }

  // Sleeps until the results from pixel `index` on are ready for a batch, at most `timeout`:
  // waking once per batch rather than once per pixel keeps the scan cheap. The batch's last
  // pixel is waited for first, then `index` if it is still missing.
  void wait_for(uint64_t index, std::chrono::microseconds timeout) {
    const uint64_t last = std::min<uint64_t>(index + kBatch, pixels_) - 1;
    std::unique_lock lock(mutex_);
    const uint64_t target = ready(last) ? index : last;
    waiting_for_.store(target);
    done_cv_.wait_for(lock, timeout, [&] { return ready(target); });
    waiting_for_.store(kNobody, std::memory_order_relaxed);
  }

  // The scan has taken every result before `index`: workers may run up to kWindow past it.
  void advance(uint64_t index) {
    if (index % kAdvanceStride != 0) return;
    // Sequentially consistent, against the sleeper count and the window test of a worker
    // going to sleep under the mutex: either it sees the new position, or this sees it.
    scan_.store(index);
    if (sleepers_.load() > 0) {
      std::lock_guard lock(mutex_);
      ahead_cv_.notify_all();
    }
  }

 private:
  enum : uint8_t { kEmpty, kReady, kRecompute };
  static constexpr uint64_t kNobody = ~uint64_t{0};

  // A slot holds one word: 0 while empty, else the state in its top two bits over the period
  // and the count, 31 bits each (both lie in 0..2^31-1). Eight bytes a pixel, and one store
  // publishes it.
  struct Slot {
    std::atomic<uint64_t> word{0};
  };
  static constexpr uint64_t kField = (uint64_t{1} << 31) - 1;
  static uint64_t pack(uint8_t state, const Classification& c) {
    return uint64_t{state} << 62 | (static_cast<uint64_t>(c.period) & kField) << 31 |
           (static_cast<uint64_t>(c.i) & kField);
  }

  std::atomic<uint64_t>& slot(uint64_t index) { return slots_[index & mask_].word; }
  bool ready(uint64_t index) const { return slots_[index & mask_].word.load() != 0; }

  bool hold() const override {
    if (resting_.load()) {
      std::unique_lock lock(mutex_);
      ahead_cv_.wait(lock, [&] { return stopping_.load() || !resting_.load(); });
    }
    return stopping_.load();
  }

  bool in_window(uint64_t index) const { return index < scan_.load() + kWindow - kAdvanceStride; }
  bool may_start(uint64_t index) const {
    return !resting_.load() && !stopping_.load(std::memory_order_relaxed) && in_window(index);
  }

  void work() {
    for (;;) {
      const uint64_t first = next_.fetch_add(kChunk, std::memory_order_relaxed);
      if (first >= pixels_) return;
      const uint64_t end = std::min<uint64_t>(first + kChunk, pixels_);
      if (!wait_until_startable(end - 1)) return;
      classify_(first, end, *this, *this);
      if (stopping_.load()) return;
    }
  }

  // Sleeps while the chunk ending at `index` lies beyond the window or drawing rests; false
  // when stopping.
  bool wait_until_startable(uint64_t index) {
    if (!may_start(index)) {
      std::unique_lock lock(mutex_);
      sleepers_.fetch_add(1);
      ahead_cv_.wait(lock, [&] { return stopping_.load() || may_start(index); });
      sleepers_.fetch_sub(1);
    }
    return !stopping_.load();
  }

  const uint64_t pixels_;
  std::vector<Slot, HugePageAllocator<Slot>> slots_;  // a ring: pixel i in slot i & mask_
  const uint64_t mask_;
  Classifier classify_;
  std::vector<std::thread> threads_;
  // Each on a cache line of its own: they are written by different threads.
  alignas(64) std::atomic<uint64_t> next_{0};
  alignas(64) std::atomic<uint64_t> scan_{0};
  alignas(64) std::atomic<uint64_t> waiting_for_{kNobody};
  alignas(64) std::atomic<int> sleepers_{0};
  alignas(64) std::atomic<bool> stopping_{false};
  std::atomic<bool> resting_{false};
  alignas(64) mutable std::mutex mutex_;
  mutable std::condition_variable ahead_cv_;
  std::condition_variable done_cv_;
};

}  // namespace explorer
