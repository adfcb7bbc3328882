// Worker threads that classify the pixels of a picture ahead of the scan, in scan order.
// The scan takes the results one by one; it may wait for one, and it stays in charge of
// everything that is seen.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "explorer/classify.h"

namespace explorer {

class LookAhead {
 public:
  // Classifies the pixels first..end-1 (in scan order) and hands each result to publish(),
  // in any order. `stopping` is set when results are no longer wanted.
  using Classifier = std::function<void(uint64_t first, uint64_t end,
                                        const std::atomic<bool>& stopping, LookAhead& out)>;

  // How far ahead of the scan the workers may run, in pixels.
  static constexpr uint64_t kWindow = 1 << 16;
  // Pixels a worker claims at a time: fewer claims on the shared counter.
  static constexpr uint64_t kChunk = 16;
  // Results the scan waits for at once when it has caught up with the workers.
  static constexpr uint64_t kBatch = 256;

  LookAhead(uint64_t pixels, unsigned workers, Classifier classify)
      : slots_(pixels), classify_(std::move(classify)) {
    for (unsigned w = 0; w < workers; ++w) threads_.emplace_back([this] { work(); });
  }
  ~LookAhead() { stop(); }

  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

  // Stops the workers; a pixel under way is abandoned at its next checkpoint.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_.store(true, std::memory_order_release);
    }
    ahead_cv_.notify_all();
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }

  // A worker's result for pixel `index`. `finished` false: the scanning thread must compute
  // it again (the worker met something only that thread may handle).
  void publish(uint64_t index, const Classification& result, bool finished) {
    if (stopping_.load(std::memory_order_acquire)) return;
    Slot& s = slots_[index];
    s.result = result;
    s.state.store(finished ? kReady : kRecompute, std::memory_order_release);
    if (waiting_for_.load(std::memory_order_acquire) == index) {
      std::lock_guard lock(mutex_);
      done_cv_.notify_all();
    }
  }

  // The result of pixel `index`, when it is ready; false (with `out` untouched) when not yet.
  // A pixel the worker could not finish comes back as ready with `recompute` set.
  bool try_take(uint64_t index, Classification& out, bool& recompute) {
    Slot& s = slots_[index];
    const uint8_t state = s.state.load(std::memory_order_acquire);
    if (state == kEmpty) return false;
    out = s.result;
    recompute = state == kRecompute;
    return true;
  }

  // Sleeps until a batch of results from pixel `index` on is ready, at most `timeout`:
  // waking once per batch rather than once per pixel keeps the scan cheap.
  void wait_for(uint64_t index, std::chrono::microseconds timeout) {
    const uint64_t last = std::min<uint64_t>(index + kBatch, slots_.size()) - 1;
    std::unique_lock lock(mutex_);
    waiting_for_.store(last, std::memory_order_release);
    done_cv_.wait_for(lock, timeout,
                      [&] { return slots_[last].state.load(std::memory_order_acquire) != kEmpty; });
    waiting_for_.store(kNobody, std::memory_order_release);
  }

  // The scan has taken every result before `index`: workers may run up to kWindow past it.
  // Published now and then only, since every worker reads it.
  void advance(uint64_t index) {
    if ((index & 255) != 0) return;
    scan_.store(index, std::memory_order_release);
    if (sleepers_.load(std::memory_order_acquire) > 0) {
      std::lock_guard lock(mutex_);
      ahead_cv_.notify_all();
    }
  }

 private:
  enum : uint8_t { kEmpty, kReady, kRecompute };
  static constexpr uint64_t kNobody = ~uint64_t{0};

  struct Slot {
    std::atomic<uint8_t> state{kEmpty};
    Classification result;
  };

  void work() {
    for (;;) {
      const uint64_t first = next_.fetch_add(kChunk, std::memory_order_relaxed);
      if (first >= slots_.size()) return;
      const uint64_t end = std::min<uint64_t>(first + kChunk, slots_.size());
      if (!wait_until_in_window(end - 1)) return;
      classify_(first, end, stopping_, *this);
      if (stopping_.load(std::memory_order_acquire)) return;
    }
  }

  bool wait_until_in_window(uint64_t index) {
    auto in_window = [&] { return index < scan_.load(std::memory_order_acquire) + kWindow - 256; };
    if (!in_window()) {
      std::unique_lock lock(mutex_);
      sleepers_.fetch_add(1, std::memory_order_acq_rel);
      ahead_cv_.wait(lock, [&] { return stopping_.load() || in_window(); });
      sleepers_.fetch_sub(1, std::memory_order_acq_rel);
    }
    return !stopping_.load(std::memory_order_acquire);
  }

  std::vector<Slot> slots_;
  Classifier classify_;
  std::vector<std::thread> threads_;
  // Each on a cache line of its own: they are written by different threads.
  alignas(64) std::atomic<uint64_t> next_{0};
  alignas(64) std::atomic<uint64_t> scan_{0};
  alignas(64) std::atomic<uint64_t> waiting_for_{kNobody};
  alignas(64) std::atomic<int> sleepers_{0};
  alignas(64) std::atomic<bool> stopping_{false};
  alignas(64) std::mutex mutex_;
  std::condition_variable ahead_cv_, done_cv_;
};

}  // namespace explorer
