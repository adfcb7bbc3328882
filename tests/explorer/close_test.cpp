// The window's close button in every state of the three explorers: it ends the program at
// once with the exit report Escape gives at that point (the pixel under way while drawing, the
// last periodic point after), also from cursor mode, the `s` pause and a save's tones.
#include <gtest/gtest.h>

#include "explorer/morvante.h"
#include "multiprec/veldrine.h"
#include "period4/pelskaro.h"
#include "platform/testing/runner.h"

namespace {

using pc::testing::after_pixels;
using pc::testing::at_time;
using pc::testing::kCloseButton;
using pc::testing::KeyStep;
using pc::testing::on_wait;
using pc::testing::Result;
using pc::testing::Tone;

constexpr int kEsc = 27;
constexpr uint64_t kEndTonesMs = 400;  // the three tones of a finished picture
const std::vector<std::string> kView = {"64", "-0.75", "0", "1.5", "1.125", "64", "40"};

struct Program {
  const char* name;
  pc::testing::RunFunction run;
};
const Program kPrograms[] = {
    {"MORVANTE", morvante_run}, {"VELDRINE", veldrine_run}, {"PELSKARO", pelskaro_run}};

// The poll of a pixel in the middle of the picture: the crosshair dot set-up makes two
// writes, each pixel two, and the poll follows the working dot.
const KeyStep kWhileDrawing = after_pixels(2 + 2 * (64 * 20 + 17) + 1, {});

KeyStep while_drawing(std::vector<int> codes) {
  KeyStep step = kWhileDrawing;
  step.codes = std::move(codes);
  return step;
}

struct State {
  const char* name;
  std::vector<KeyStep> close;   // the keys that lead to the state, then the close button
  std::vector<KeyStep> escape;  // Escape in the same place
  uint64_t close_ms;            // the virtual clock at the close (the program ends there)
  std::vector<Tone> cut_tones;  // tones sounded beyond the Escape run's, the last one cut short
  bool same_screen;             // no crosshair left on the screen
};

TEST(CloseButton, EndsAtOnceWithTheReportOfEscape) {
  const std::vector<KeyStep> escape_drawing = {while_drawing({kEsc})};
  const std::vector<KeyStep> escape_after = {on_wait({kEsc})};
  const State states[] = {
      {"drawing", {while_drawing({kCloseButton})}, escape_drawing, 0, {}, true},
      {"drawing, cursor mode",
       {while_drawing({0, 72}), on_wait({0, 77}), on_wait({kCloseButton})},
       escape_drawing,
       0,
       {},
       false},
      {"drawing, pause",
       {while_drawing({'s'}), at_time(3000, {kCloseButton})},
       escape_drawing,
       3000,
       {},
       true},
      {"drawing, save tones",
       {while_drawing({'g'}), at_time(150, {kCloseButton})},
       escape_drawing,
       150,
       {{1000, 150}},
       true},
      {"finished", {on_wait({kCloseButton})}, escape_after, kEndTonesMs, {}, true},
      {"finished, cursor mode",
       {on_wait({0, 72}), on_wait({0, 80}), on_wait({kCloseButton})},
       escape_after,
       kEndTonesMs,
       {},
       false},
      {"finished, pause",
       {on_wait({'s'}), at_time(kEndTonesMs + 3000, {kCloseButton})},
       escape_after,
       kEndTonesMs + 3000,
       {},
       true},
      {"finished, after the save",
       {on_wait({'g'}), at_time(kEndTonesMs + 350, {kCloseButton})},
       escape_after,
       kEndTonesMs + 350,
       {{1000, 200}, {1400, 100}, {1400, 50}},
       true},
  };
  for (const Program& program : kPrograms) {
    for (const State& state : states) {
      SCOPED_TRACE(std::string(program.name) + ", " + state.name);
      const Result closed =
          pc::testing::run_program(program.run, program.name, kView, {.keys = state.close});
      const Result escaped =
          pc::testing::run_program(program.run, program.name, kView, {.keys = state.escape});
      EXPECT_EQ(closed.status, 1);
      EXPECT_FALSE(closed.stalled);
      EXPECT_EQ(closed.out, escaped.out);
      EXPECT_EQ(closed.clock_ms, state.close_ms);
      std::vector<Tone> tones = escaped.tones;
      tones.insert(tones.end(), state.cut_tones.begin(), state.cut_tones.end());
      EXPECT_EQ(closed.tones, tones);
      if (state.same_screen) {
        EXPECT_EQ(closed.screen, escaped.screen);
      }
    }
  }
}

TEST(CloseButton, SaveInterruptedBeforeWritingLeavesNoFile) {
  const Result during_tones = pc::testing::run_program(
      morvante_run, "MORVANTE", kView,
      {.keys = {on_wait({'g'}), at_time(kEndTonesMs + 100, {kCloseButton})}});
  EXPECT_TRUE(during_tones.files.empty());
  const Result after_writing = pc::testing::run_program(
      morvante_run, "MORVANTE", kView,
      {.keys = {on_wait({'g'}), at_time(kEndTonesMs + 350, {kCloseButton})}});
  EXPECT_EQ(after_writing.files.count("MORVANTE.GIF"), 1u);
}

}  // namespace
