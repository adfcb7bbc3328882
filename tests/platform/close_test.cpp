// The close button: the program's handler runs from whichever polling or waiting call comes
// next, once, and the call never returns to the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/testing/runner.h"

namespace {

using pc::testing::after_pixels;
using pc::testing::at_once;
using pc::testing::at_time;
using pc::testing::kCloseButton;
using pc::testing::on_wait;
using pc::testing::Script;

// Registers a handler that prints "closed" and ends with status 5, then calls `wait` and
// prints "returned" if that call ever comes back.
int run_closing(const std::function<void()>& wait) {
  // Status 5 differs from the 0 returned below, so the status alone tells whether the handler
  // ended the program.
  pc::set_close_handler([] {
    std::printf("closed");
    pc::end_program(5);
  });
  wait();
  std::printf("returned");
  return 0;
}

TEST(CloseButton, HandlerRunsFromEveryPollingAndWaitingCall) {
  struct Case {
    const char* name;
    std::function<void()> wait;
    pc::KeyStep close;
    uint64_t clock_ms;  // the virtual clock when the program ended
  };
  // Closing at 50 ms cuts the 200 ms delay short, so the clock stops at 50. sleep counts in
  // seconds, which puts 3000 ms inside its ten. In the last row the close button takes effect
  // although 'a' is queued ahead of it and nobody has read that key.
  const Case cases[] = {
      {"kbhit", [] { pc::kbhit(); }, at_once({kCloseButton}), 0},
      {"getch", [] { pc::getch(); }, on_wait({kCloseButton}), 0},
      {"wait_key", [] { pc::wait_key(); }, on_wait({kCloseButton}), 0},
      {"delay", [] { pc::delay(200); }, at_time(50, {kCloseButton}), 50},
      {"sleep", [] { pc::sleep(10); }, at_time(3000, {kCloseButton}), 3000},
      {"read_stdin_char", [] { pc::read_stdin_char(); }, on_wait({kCloseButton}), 0},
      {"kbhit with keys queued", [] { pc::kbhit(); }, at_once({'a', kCloseButton, 'b'}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = pc::testing::run([&] { return run_closing(c.wait); }, {.keys = {c.close}});
    EXPECT_EQ(r.out, "closed");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.clock_ms, c.clock_ms);
  }
}

TEST(CloseButton, PauseBeforeTheCloseRunsItsFullLength) {
  // The first delay ends at 100 ms, before the close is due. The second is broken off halfway, at
  // 150 ms, so its end is never reached.
  const auto r = pc::testing::run(
      [] {
        return run_closing([] {
          pc::delay(100);
          std::printf("100 ");
          pc::delay(100);
        });
      },
      {.keys = {at_time(150, {kCloseButton})}});
  EXPECT_EQ(r.out, "100 closed");
  EXPECT_EQ(r.clock_ms, 150u);
}

TEST(CloseButton, WithoutHandlerTheProgramEndsWithStatusZero) {
  const auto r = pc::testing::run(
      [] {
        pc::getch();
        std::printf("returned");
        // A nonzero value, so the expected status 0 cannot have come from the program's own
        // return.
        return 3;
      },
      {.keys = {on_wait({kCloseButton})}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST(CloseButton, HandlerThatPollsIsNotCalledAgain) {
  const auto r = pc::testing::run(
      [] {
        // Both polling calls inside the handler would start it again if the close were still
        // pending, and "closed " would appear twice.
        pc::set_close_handler([] {
          std::printf("closed ");
          pc::delay(10);
          pc::kbhit();
          std::printf("still closing");
          pc::end_program(6);
        });
        pc::getch();
        return 0;
      },
      {.keys = {after_pixels(0, {kCloseButton})}});
  EXPECT_EQ(r.out, "closed still closing");
  EXPECT_EQ(r.status, 6);
}

TEST(Keys, AltLetterIsZeroThenTheLetterKeysScanCode) {
  struct Case {
    char letter;
    std::vector<int> codes;
  };
  // The codes follow the keyboard rows, not the alphabet: the rows start at q = 16, a = 30 and z =
  // 44, so p, nine keys after q, is 25. Capitals, digits and the space give an empty list.
  const Case cases[] = {{'q', {0, 16}}, {'p', {0, 25}}, {'a', {0, 30}}, {'g', {0, 34}},
                        {'l', {0, 38}}, {'z', {0, 44}}, {'m', {0, 50}}, {'s', {0, 31}},
                        {'G', {}},      {'1', {}},      {' ', {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    EXPECT_EQ(pc::alt_letter_codes(c.letter), c.codes);
  }
}

}  // namespace
