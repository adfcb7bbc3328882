// The look-ahead's hand-over of results to the scan: every result arrives once, where it
// belongs, and a scan that waits for results is woken by them, not by its timeout.
#include "explorer/lookahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

using explorer::Classification;
using explorer::LookAhead;
using Clock = std::chrono::steady_clock;

// More pixels than the ring of slots holds, and not a whole number of chunks.
TEST(LookAhead, EveryResultReachesItsPixel) {
  constexpr uint64_t kPixels = LookAhead::kRing + 100'003;
  LookAhead ahead(
      kPixels, 4, [](uint64_t first, uint64_t end, const explorer::Interrupt&, LookAhead& out) {
        for (uint64_t i = first; i < end; ++i)
          out.publish(i, {static_cast<int32_t>(i % 7), static_cast<int32_t>(i)}, i % 1000 != 0);
      });
  for (uint64_t i = 0; i < kPixels; ++i) {
    Classification c;
    bool recompute = false;
    while (!ahead.try_take(i, c, recompute)) ahead.wait_for(i, std::chrono::milliseconds(100));
    ASSERT_EQ(c.i, static_cast<int32_t>(i));
    ASSERT_EQ(c.period, static_cast<int32_t>(i % 7));
    ASSERT_EQ(recompute, i % 1000 == 0);
    ahead.advance(i + 1);
  }
}

// The worker publishes each batch but its last result, then that one as the scan goes to
// sleep waiting for it: a little before, at or after that moment, swept over the batches.
// A wake-up lost in that race costs the scan its whole timeout.
void RaceTheScanToSleep() {
  constexpr uint64_t kBatches = 3000, kPixels = kBatches * LookAhead::kBatch;
  constexpr auto kTimeout = std::chrono::seconds(2);
  std::atomic<uint64_t> released{0}, held{0}, waiting{0};  // batch numbers, from 1
  LookAhead ahead(
      kPixels, 1,
      [&](uint64_t first, uint64_t end, const explorer::Interrupt& interrupt, LookAhead& out) {
        const uint64_t batch = first / LookAhead::kBatch + 1;
        while (released.load() < batch && !interrupt.stopped()) std::this_thread::yield();
        for (uint64_t i = first; i < end; ++i) {
          if (i % LookAhead::kBatch == LookAhead::kBatch - 1) {
            held.store(batch);
            while (waiting.load() < batch && !interrupt.stopped()) std::this_thread::yield();
            std::atomic<uint64_t> delay{0};
            while (delay.fetch_add(1, std::memory_order_relaxed) < batch % 128) {
            }
          }
          out.publish(i, {0, 1}, true);
        }
      });
  for (uint64_t batch = 1; batch <= kBatches; ++batch) {
    const uint64_t index = (batch - 1) * LookAhead::kBatch;
    released.store(batch);
    while (held.load() < batch) std::this_thread::yield();
    waiting.store(batch);
    const Clock::time_point start = Clock::now();
    ahead.wait_for(index, kTimeout);
    ASSERT_LT(Clock::now() - start, kTimeout * 9 / 10)
        << "batch " << batch << ": woken only by the timeout";
    for (uint64_t i = index; i < index + LookAhead::kBatch; ++i) {
      Classification c;
      bool recompute = false;
      while (!ahead.try_take(i, c, recompute)) ahead.wait_for(i, kTimeout);
      ahead.advance(i + 1);
    }
  }
}

TEST(LookAhead, TheWaitingScanIsWokenByTheResult) {
  for (int round = 0; round < 4 && !HasFatalFailure(); ++round) RaceTheScanToSleep();
}

}  // namespace
