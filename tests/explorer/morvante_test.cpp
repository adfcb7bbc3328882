// MORVANTE as a whole program, under the headless front end.
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "explorer/morvante.h"
#include "platform/frontend.h"
#include "platform/keys.h"
#include "platform/testing/runner.h"
#include "tests/support/decode.h"
#include "tests/support/workers.h"

namespace {

using pc::testing::after_pixels;
using pc::testing::at_once;
using pc::testing::on_wait;
using pc::testing::Result;
using pc::testing::Script;
using pc::testing::Tone;

// The lower-case letters in the scripts below are plain key codes; an extended key is given as 0
// followed by its scan code, so {0, 72} is one key press of two codes.
constexpr int kEsc = 27, kEnter = 13, kSpace = 32;
// These tones sound when a picture is finished and last 400 ms together, so their presence in a
// result also shows that drawing ran to its end.
const std::vector<Tone> kEndTones = {{700, 100}, {1400, 100}, {1000, 200}};
const std::vector<Tone> kSaveTones = {{1000, 200}, {1400, 100}, {1400, 100}, {1000, 200}};

// Runs the whole program once with the given command line. An empty list leaves the program its
// defaults, a 320 by 200 picture centred on -0.75, which default_cr and default_ci below assume.
Result morvante(std::vector<std::string> args, Script script = {}) {
  return pc::testing::run_program(morvante_run, "MORVANTE", args, script);
}

// The pixel writes made before the key poll of scan pixel `p`: the crosshair dot set-up
// makes two, every pixel two (working dot and colour), and the poll follows the working dot.
uint64_t at_poll_of(uint64_t p) {
  // For p = 0 this gives 3: the two set-up writes and the first working dot. For p = 1617 it gives
  // 3237, a moment at which that pixel has its working dot but not yet its colour.
  return 2 + 2 * p + 1;
}

// Tests compare this text exactly, so its 19 decimals must match the program's own format. Zero
// prints as 0.0000000000000000000.
std::string point_lines(long double x, long double y) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "Cr:%.19Lf\nCi:%.19Lf\n", x, y);
  return buf;
}

// The default view's point of screen pixel (x, y).
long double default_cr(int x) {
  // Column 160 gives 160 * 3 / 320 - 2.25 = -0.75, the centre. Keep the multiplication before the
  // division: another order can round differently, and the reports are compared to 19 decimals.
  return (x * (2 * 1.5L)) / 320 + (-0.75L - 1.5L);
}
long double default_ci(int y) {
  // Rows count down the screen while the imaginary part grows upwards. Row 198, the lowest one
  // drawn, gives -1.125, and row 99 gives 99 * 2.25 / 200 - 1.125 = -0.01125. Row 199 lies one
  // step below the view.
  return ((200 - 2 - y) * (2 * 1.125L)) / 200 + (0.0L - 1.125L);
}

// The part of the exit report that does not depend on the run. Tests append the period and the
// point lines to it, so a change to the program's usage text has to be repeated here.
std::string report_head() {
  return "\nThank you for using MORVANTE version 0.13"
         "\nWritten by the Mandelbrot explorer developers"
         "\nMORVANTE requires SuperVGA and files in SVGA256.BGI\n"
         "\nusage:"
         "\nMORVANTE max_iter x_center y_center x_delta y_delta maxx maxy"
         "\nparameter  default   minimum   maximum"
         "\nMAX_ITER   16384        1        2^31"
         "\nX_CENTER  -0.75      -2.0       +2.0"
         "\nY_CENTER   0.0       -2.0       +2.0"
         "\nX_DELTA    1.5        1e-70     +2.0"
         "\nY_DELTA    1.125      1e-70     +2.0"
         "\nMAX_X      320          1       1024"
         "\nMAX_Y      200          1        768"
         "\nBRIGHT     0.75        0.0       1.0"
         "\nESC will quit the program"
         "\nTry:MORVANTE 8640 -0.7835 0.1455 0.008 0.006 320 240 0.75\n";
}

// The first key enters cursor mode without moving the crossing, so Enter reports its starting
// place, column 160 and row 99. That is -0.75 and -0.01125, not the last point drawn.
TEST(Morvante, EnterReportOfTheDefaultViewCharacterForCharacter) {
  const Result r = morvante({}, {.keys = {on_wait({0, 80}), on_wait({kEnter})}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, report_head() +
                       "\nLast period found: 4"
                       "\nCursor or Last point evaluated:\n"
                       "Cr:-0.7500000000000000000\n"
                       "Ci:-0.0112500000000000000\n");
  EXPECT_EQ(r.tones, kEndTones);
  // The check must stop the test here, because front() and back() on an empty vector are
  // undefined.
  ASSERT_FALSE(r.statuses.empty());
  EXPECT_EQ(r.statuses.front(), "0% drawn");
  EXPECT_EQ(r.statuses.back(), "-0.7500 - 0.0113i") << "the crossing's point";
  EXPECT_EQ(r.statuses[r.statuses.size() - 2], "complete");
  EXPECT_EQ(r.statuses[r.statuses.size() - 3], "99% drawn");
}

// The title tells the state: the crossing's point in cursor mode (to a decimal more than the
// pixel spacing of 0.009375 changes), "paused" in the pause, the file after a save; then the
// drawing's state again.
TEST(Morvante, TheTitleTellsTheState) {
  // One step right adds 3 / 320 = 0.009375 to -0.75, which gives -0.740625 and the title -0.7406.
  // Space then brings back the drawing's own title.
  const Result r = morvante({}, {.keys = {on_wait({0, 72}), on_wait({0, 77}), on_wait({' '}),
                                          on_wait({'s'}), on_wait({'g'}), on_wait({kEsc})}});
  // Takes the last seven titles, since the percentages of the drawing come before them and are not
  // of interest here.
  const std::vector<std::string> after(r.statuses.end() - 7, r.statuses.end());
  EXPECT_EQ(after,
            (std::vector<std::string>{"complete", "-0.7500 - 0.0113i", "-0.7406 - 0.0113i",
                                      "complete", "paused", "complete", "saved MORVANTE.GIF"}));
}

TEST(Morvante, FailedGraphicsStartReportsZeroPoint) {
  // The script holds no keys: without a display the program has to end by itself. No point was
  // evaluated, so the period and both coordinates are zero.
  const Result r = morvante({}, {.no_display = true});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Graphics error: cannot open a graphics window (no display to open a window on)\n" +
                report_head() + "\nLast period found: 0\nCursor or Last point evaluated:\n" +
                point_lines(0, 0));
}

// The sizes sit at the edges of the modes: 321 columns are one too many for mode 0, and 401 rows
// one too many for the 640 by 400 screen of mode 1. Sizes beyond the stated maximum still give
// mode 4, and negative ones mode 0.
TEST(Morvante, ModeFollowsPictureSize) {
  struct Case {
    std::vector<std::string> size;
    int mode;
  };
  for (const Case& c : {Case{{"320", "200"}, 0},
                        {{"321", "200"}, 1},
                        {{"640", "401"}, 2},
                        {{"800", "600"}, 3},
                        {{"2000", "1000"}, 4},
                        {{"-5", "-5"}, 0}}) {
    // One iteration per point and an Escape available from the start keep these runs short; the
    // size goes last, as the sixth and seventh arguments.
    std::vector<std::string> args = {"1", "0", "0", "1", "1"};
    args.insert(args.end(), c.size.begin(), c.size.end());
    const Result r = morvante(args, {.keys = {at_once({kEsc})}});
    EXPECT_EQ(r.mode, c.mode) << c.size[0] << "x" << c.size[1];
    EXPECT_EQ(r.status, 1);
  }
}

// A height of 1 leaves nothing to draw because the bottom row is skipped, just as a height or
// width of 0 does. The program must still sound the end tones and then wait for a key.
TEST(Morvante, PicturesWithoutPixelsSoundTheTonesAtOnce) {
  for (const auto& size :
       std::vector<std::vector<std::string>>{{"320", "1"}, {"320", "0"}, {"0", "200"}}) {
    std::vector<std::string> args = {"100", "-0.75", "0", "1.5", "1.125"};
    args.insert(args.end(), size.begin(), size.end());
    const Result r = morvante(args, {.keys = {on_wait({kEsc})}});
    SCOPED_TRACE(size[0] + "x" + size[1]);
    EXPECT_EQ(r.tones, kEndTones);
    EXPECT_EQ(r.plotted, 2u) << "only the crosshair dot set-up";
    // The two set-up writes leave no mark behind at this place.
    EXPECT_EQ(r.pixel(1, 1), 0);
    EXPECT_NE(
        r.out.find("\nLast period found: 0\nCursor or Last point evaluated:\n" + point_lines(0, 0)),
        std::string::npos);
  }
}

// A view's point is found by dividing by the picture's size, as in default_cr, so a size of 0 can
// give numbers that are not finite. The test therefore asks for an orderly exit and a report, and
// leaves the values open.
TEST(Morvante, CursorReportOnAZeroSizedPictureDoesNotCrash) {
  for (const char* size : {"0", "1"}) {
    const Result r = morvante({"16", "-0.75", "0", "1.5", "1.125", size, size},
                              {.keys = {on_wait({0, 72}), on_wait({0, 77}), on_wait({kEnter})}});
    SCOPED_TRACE(size);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nCursor or Last point evaluated:\nCr:"), std::string::npos);
  }
}

TEST(Morvante, EscapeDuringDrawingReportsThePixelUnderWay) {
  // The scan goes from the bottom up, starting at row 198. Five full rows of 320 pixels are done,
  // so pixel 1617 lies in row 198 - 5 = 193.
  const uint64_t p = 320 * 5 + 17;  // row iy = 6 (screen row 193), column 17
  const Result r = morvante({}, {.keys = {after_pixels(at_poll_of(p), {kEsc})}});
  EXPECT_EQ(r.status, 1);
  // Compares just the end of the output, which leaves the last period found open.
  EXPECT_TRUE(r.out.ends_with(point_lines(default_cr(17), default_ci(193))));
  EXPECT_EQ(r.pixel(17, 193), 15) << "the working dot stays";
  EXPECT_EQ(r.pixel(18, 193), 0);
  // The end tones belong to a finished picture, so an interrupted one must stay silent.
  EXPECT_TRUE(r.tones.empty());
}

// The keys arrive while the picture is being drawn, so the handler's tones come before the end
// tones. Enter and Space are in the last case because they have a meaning in cursor mode but none
// here.
TEST(Morvante, KeysOfTheHandler) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::vector<Tone> tones;  // before the end tones
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"pause", {'s'}, {{1400, 100}, {1000, 200}}, {}},
      {"gif", {'g'}, kSaveTones, {"MORVANTE.GIF"}},
      {"pcx", {'p'}, kSaveTones, {"MORVANTE.PCX"}},
      {"upper case does nothing", {'G', 'P', 'S', 'x', 13, 32}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script{.keys = {at_once(c.keys), on_wait({kEsc})}};
    const Result r = morvante({"64", "-0.75", "0", "1.5", "1.125", "32", "20"}, script);
    std::vector<Tone> tones = c.tones;
    tones.insert(tones.end(), kEndTones.begin(), kEndTones.end());
    EXPECT_EQ(r.tones, tones);
    // Comparing the complete list of names also catches a file that a key should not have written.
    std::vector<std::string> files;
    for (const auto& [name, bytes] : r.files) files.push_back(name);
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(r.status, 1);
  }
}

// Moves the crosshair of the default view after drawing, then Enter.
struct CursorCase {
  const char* name;
  std::vector<int> moves;  // scan codes
  int column, row;         // where the crossing ends: (curR, curI + 1)
};

// Single steps may take the crossing one place past the right and bottom edges, to column 320 and
// row 200, and then stop. Steps of 16 are dropped whole when they would go too far: Ctrl+Right
// from 319 stays, and so does Ctrl+Left from 16, though it would land on 0. Ins goes to row 98,
// one above the start.
TEST(Morvante, CursorMovesAndReports) {
  const CursorCase cases[] = {
      {"start", {}, 160, 99},
      {"PgUp", {73}, 160, 0},
      {"PgDn", {81}, 160, 199},
      {"End", {79}, 319, 99},
      {"End Right", {79, 77}, 320, 99},
      {"End Right Right", {79, 77, 77}, 320, 99},
      {"Home Left", {71, 75}, 0, 99},
      {"Up", {72, 72}, 160, 97},
      {"PgUp Up", {73, 72, 72}, 160, 0},
      {"PgDn Down Down", {81, 80, 80}, 160, 200},
      {"Home CtrlRight CtrlLeft", {71, 116, 115}, 16, 99},
      {"CtrlRight twice", {71, 116, 116}, 32, 99},
      {"End CtrlRight", {79, 116}, 319, 99},
      {"CtrlUp from 16",
       {73, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 141},
       160,
       1},
      {"CtrlDown", {145}, 160, 115},
      {"PgDn CtrlDown", {81, 145}, 160, 199},
      {"Ins", {73, 82}, 160, 98},
      {"unknown scan code", {59}, 160, 99},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    Script script{.keys = {on_wait({0, 72})}};  // enters cursor mode; the scan code is dropped
    for (int scan : c.moves) script.keys.push_back(on_wait({0, scan}));
    script.keys.push_back(on_wait({kEsc, 'g', kEnter}));  // Escape and letters are ignored
    const Result r = morvante({}, script);
    EXPECT_TRUE(r.out.ends_with(point_lines(default_cr(c.column), default_ci(c.row))))
        << r.out.substr(r.out.size() - 60);
    // Shows that the letter g sent in cursor mode made no save.
    EXPECT_TRUE(r.files.empty());
  }
}

// Enter ends the program with the crosshair still on the screen, so the two final screens can be
// compared pixel by pixel.
TEST(Morvante, CrosshairInvertsItsLinesExceptTheCrossing) {
  const Result plain = morvante({}, {.keys = {on_wait({kEsc})}});
  const Result cross = morvante({}, {.keys = {on_wait({0, 1}), on_wait({kEnter})}});
  ASSERT_EQ(plain.screen.size(), cross.screen.size());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      // The inequality of the two tests is true on exactly one of the lines. At (160, 99) both
      // hold and the result is false: that pixel is inverted twice, which restores it. Elsewhere
      // on the lines index 15 becomes 240.
      const bool on_line = (y == 99) != (x == 160);
      const uint8_t want = on_line ? plain.pixel(x, y) ^ 255 : plain.pixel(x, y);
      ASSERT_EQ(cross.pixel(x, y), want) << x << "," << y;
    }
}

TEST(Morvante, SpaceLeavesCursorModeAndDrawingResumes) {
  // Fifty full rows are done, so cursor mode starts at the first pixel of row 148 with most of the
  // picture still to come.
  const uint64_t p = 320 * 50;
  Script script{.keys = {after_pixels(at_poll_of(p), {0, 77}), on_wait({0, 77}), on_wait({kSpace}),
                         on_wait({kEsc})}};
  const Result r = morvante({}, script);
  const Result plain = morvante({}, {.keys = {on_wait({kEsc})}});
  EXPECT_EQ(r.screen, plain.screen) << "crosshair erased, picture finished as without keys";
  EXPECT_EQ(r.out, plain.out) << "Escape after drawing reports the last periodic point";
}

// The two formats cover different areas: the GIF holds the picture's rectangle at the top left of
// the screen, the PCX the entire screen. The second and third cases have a picture smaller than
// the screen, where this difference shows.
TEST(Morvante, SavesHoldScreenAndPalette) {
  struct Case {
    std::vector<std::string> args;
    int screen_w, screen_h, image_w, image_h;
  };
  for (const Case& c :
       {Case{{}, 320, 200, 320, 200},
        Case{{"256", "-0.75", "0", "1.5", "1.125", "300", "180"}, 320, 200, 300, 180},
        Case{{"64", "-0.75", "0", "1.5", "1.125", "321", "200"}, 640, 400, 321, 200}}) {
    SCOPED_TRACE(c.image_w);
    const Result r = morvante(c.args, {.keys = {on_wait({'g', 'p'}), on_wait({kEsc})}});
    ASSERT_EQ(r.width, c.screen_w);
    std::vector<uint8_t> palette;
    // Palette entries have 6 bits per colour and the files 8, so the values are multiplied by 4
    // and the brightest, 63, is stored as 252.
    for (const pc::Rgb6& e : r.palette)
      for (uint8_t v : {e.r, e.g, e.b}) palette.push_back(static_cast<uint8_t>(v * 4));

    const auto gif = testsupport::decode_gif(r.files.at("MORVANTE.GIF"));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.screen_width, c.screen_w);
    EXPECT_EQ(gif.screen_height, c.screen_h);
    EXPECT_EQ(gif.left, 0);
    EXPECT_EQ(gif.top, 0);
    ASSERT_EQ(gif.width, c.image_w);
    ASSERT_EQ(gif.height, c.image_h);
    for (int y = 0; y < c.image_h; ++y)
      for (int x = 0; x < c.image_w; ++x) ASSERT_EQ(gif.at(x, y), r.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(gif.palette, palette);

    const auto pcx = testsupport::decode_pcx(r.files.at("MORVANTE.PCX"));
    ASSERT_TRUE(pcx.ok) << pcx.error;
    ASSERT_EQ(pcx.width, c.screen_w);
    ASSERT_EQ(pcx.height, c.screen_h);
    EXPECT_EQ(pcx.pixels, r.screen);
    EXPECT_EQ(pcx.palette, palette);
  }
}

TEST(Morvante, SaveDuringDrawingHoldsTheWorkingDot) {
  // Ten rows are finished, which puts pixel 3205 in row 198 - 10 = 188. The save happens at the
  // poll between the working dot and its colour, so the file must hold index 15 there.
  const uint64_t p = 320 * 10 + 5;  // screen row 188, column 5
  const Result r = morvante({}, {.keys = {after_pixels(at_poll_of(p), {'g'}), at_once({kEsc})}});
  const auto gif = testsupport::decode_gif(r.files.at("MORVANTE.GIF"));
  ASSERT_TRUE(gif.ok);
  EXPECT_EQ(gif.at(5, 188), 15);
  EXPECT_EQ(gif.at(6, 188), 0);
  EXPECT_EQ(gif.at(100, 100), 0) << "not drawn yet";
  EXPECT_NE(gif.at(100, 197), 0) << "drawn";
  EXPECT_EQ(gif.at(100, 199), 0) << "the bottom row is never drawn";
}

// Golden pictures: the full screen of indices of a few small views, reviewed once.
struct GoldenCase {
  const char* name;
  std::vector<std::string> args;
};

// GOLDEN_DIR has to be defined at compile time as a string.
std::string golden_path(const std::string& name) {
  return std::string(GOLDEN_DIR) + "/" + name + ".idx.gz";
}

// A fatal check in here leaves this function but not the calling test, so a caller carries on with
// its next picture.
void check_golden(const GoldenCase& c, const Result& r) {
  const std::string path = golden_path(c.name);
  // Any value of the variable counts, even an empty one. The picture is written and read back at
  // once, so the comparison below then says nothing about its correctness. Other tests that use
  // the same case overwrite the same file.
  if (std::getenv("UPDATE_GOLDEN") != nullptr) testsupport::write_gzip(path, r.screen);
  const std::vector<uint8_t> golden = testsupport::read_gzip(path);
  ASSERT_FALSE(golden.empty()) << "missing " << path;
  ASSERT_EQ(golden.size(), r.screen.size());
  // Counts the differing pixels instead of checking them one by one, so that a changed picture
  // gives one message with the extent of the change.
  size_t differing = 0;
  for (size_t i = 0; i < golden.size(); ++i) differing += golden[i] != r.screen[i];
  EXPECT_EQ(differing, 0u) << c.name;
}

// The resting test below takes its picture by index 1, so a new case belongs at the end.
const GoldenCase kGoldenCases[] = {
    {"morvante_default_256", {"256"}},
    {"morvante_try", {"8640", "-0.7835", "0.1455", "0.008", "0.006", "320", "240", "0.75"}},
    {"morvante_seahorse", {"2000", "-0.745", "0.11", "0.004", "0.003", "160", "120", "0.5"}},
};

TEST(Morvante, GoldenPictures) {
  for (const GoldenCase& c : kGoldenCases) {
    SCOPED_TRACE(c.name);
    check_golden(c, morvante(c.args, {.keys = {on_wait({kEsc})}}));
  }
}

// The number of workers changes nothing that is seen: the picture, a save made during
// drawing and one made after it, the tones, the statuses and the report.
TEST(Morvante, GoldenPicturesWithOneWorkerAndWithAll) {
  for (const GoldenCase& c : kGoldenCases) {
    SCOPED_TRACE(c.name);
    // The first save falls at pixel 1000, while workers may be computing ahead, and the second
    // after drawing. Together they give the two files expected below.
    const Script script{.keys = {after_pixels(at_poll_of(1000), {'g'}), on_wait({'p', kEsc})}};
    Result results[2];
    for (int n = 0; n < 2; ++n) {
      const unsigned workers = n == 0 ? 1 : testsupport::all_workers();
      SCOPED_TRACE(workers);
      results[n] = testsupport::run_with_workers(workers, morvante_run, "MORVANTE", c.args, script);
      check_golden(c, results[n]);
      EXPECT_EQ(results[n].files.size(), 2u);
    }
    EXPECT_EQ(results[0].files, results[1].files);
    EXPECT_EQ(results[0].out, results[1].out);
    EXPECT_EQ(results[0].tones, results[1].tones);
    EXPECT_EQ(results[0].statuses, results[1].statuses);
  }
}

// Hands everything on to the runner's front end. The first time the program sleeps or waits
// for a key it first lets real time pass, and prints the share of one core that the process
// used from `settle_ms` to settle_ms + 400 ms into that wait.
class MeasuringFrontEnd : public pc::FrontEnd {
 public:
  MeasuringFrontEnd(pc::FrontEnd& inner, int settle_ms) : inner_(inner), settle_ms_(settle_ms) {}
  bool open_display(std::string& why) override { return inner_.open_display(why); }
  void mode_changed() override { inner_.mode_changed(); }
  void poll() override { inner_.poll(); }
  void wait(int timeout_ms) override { inner_.wait(timeout_ms); }
  void waiting_for_key() override {
    measure();
    inner_.waiting_for_key();
  }
  void tone(unsigned freq_hz) override { inner_.tone(freq_hz); }
  uint64_t now_ms() override { return inner_.now_ms(); }
  void sleep_ms(unsigned duration_ms) override {
    measure();
    inner_.sleep_ms(duration_ms);
  }
  int stdin_char() override { return inner_.stdin_char(); }
  void title_changed() override { inner_.title_changed(); }
  void ending(int status) override { inner_.ending(status); }

 private:
  // This clock adds up the time of all threads of the process, so two busy workers would give a
  // share near 2.
  static double cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  void measure() {
    if (measured_) return;
    // Set before the sleeps, so later waits, such as those in the same pause, pass straight
    // through.
    measured_ = true;
    // Gives the workers time to reach their next checkpoint, so that work still being wound up is
    // not counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms_));
    const double cpu = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The real length is measured because a sleep can last longer than asked for, which would
    // otherwise distort the share.
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("resting: %.4f\n", (cpu_seconds() - cpu) / wall);
  }

  pc::FrontEnd& inner_;
  const int settle_ms_;
  bool measured_ = false;
};

// While a key handler runs during drawing, every worker sleeps at its next checkpoint, its
// orbits kept. The views lie just right of the cusp at 0.25 and closer to the real axis than
// the cardioid reaches there, outside the set: every point of the first takes 57 000 to
// 99 000 iterations to escape, of the second about 3·10^7 (a chunk of pixels a second of
// work), so without a rest the workers would keep every core busy. Escape ends the program
// soon after drawing goes on.
TEST(Morvante, WorkersRestWhileAKeyIsHandled) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    uint64_t p;     // the pause comes after this pixel
    int settle_ms;  // CPU is measured from this far into the pause
  };
  // Just right of 0.25, at a distance e, a point on the axis takes about pi / sqrt(e) steps to
  // escape. This view runs from e = 1e-9, about 99 000 steps, to 3e-9, about 57 000.
  const std::vector<std::string> slow = {"1000000", "0.250000002", "0",  "0.000000001",
                                         "1e-15",   "320",         "200"};
  // Here e is about 1e-14, hence some 3·10^7 steps. The iteration limit is the largest a 32-bit
  // signed integer holds, so it does not cut the orbits short.
  const std::vector<std::string> slowest = {
      "2147483647", "0.25000000000001", "0", "1e-15", "1e-20", "320", "200"};
  const struct {
    const char* name;
    std::vector<int> keys;
  } pauses[] = {{"s pause", {'s'}}, {"cursor mode", {0, 72}}, {"save", {'g'}}};
  for (const Case& view : {Case{"57 000 iterations", slow, 100, 100},
                           Case{"3e7 iterations, max_iter 2^31 - 1", slowest, 20, 50}}) {
    for (const auto& pause : pauses) {
      SCOPED_TRACE(std::string(view.name) + ", " + pause.name);
      std::vector<pc::KeyStep> keys = {after_pixels(at_poll_of(view.p), pause.keys)};
      // Cursor mode lasts until Space is pressed, while after the pause and the save drawing goes
      // on without another key. Without this step the pixels that trigger the Escape would not be
      // reached.
      if (pause.keys[0] == 0) keys.push_back(on_wait({kSpace}));
      keys.push_back(after_pixels(at_poll_of(view.p + 30), {kEsc}));
      const Result r = pc::testing::run(
          [&] {
            // A static object stays alive after this function returns, as an installed front end
            // must. It is initialised once per process, so each run needs a process of its own to
            // get a fresh measurement and its own settling time. It has to be installed before the
            // program starts.
            static MeasuringFrontEnd measuring(pc::frontend(), view.settle_ms);
            pc::install_frontend(&measuring);
            return pc::testing::call_program(morvante_run, "MORVANTE", view.args);
          },
          {.keys = keys});
      EXPECT_EQ(r.status, 1);
      const size_t at = r.out.find("resting: ");
      ASSERT_NE(at, std::string::npos) << r.out;
      // The text looked for is 9 characters long, so the number starts right after it.
      const double share = std::stod(r.out.substr(at + 9));
      std::printf("%s, %s: %.4f of a core while resting\n", view.name, pause.name, share);
      // Over the 400 ms measured this allows about 20 ms of processor time for the whole process.
      EXPECT_LT(share, 0.05) << "of one core";
      EXPECT_NE(r.pixel(5, 198), 0) << "drawn before the pause";
      // This pixel is number 98 * 320 + 319 = 31679 in the scan, far beyond the Escape at pixel
      // 130 at the latest. It shows that the pause fell within the drawing.
      EXPECT_EQ(r.pixel(319, 100), 0) << "not drawn yet";
    }
  }
}

// Drawing goes on after a rest to the same picture.
TEST(Morvante, GoldenPicturesAfterRests) {
  const GoldenCase& c = kGoldenCases[1];
  // In this picture of 240 rows the first rest comes at column 7 of row 238 - 100 = 138, and the
  // second 3000 pixels later, so workers have to stop and go on twice.
  const uint64_t p = 320 * 100 + 7;
  for (const std::vector<int>& keys : {std::vector<int>{'s'}, {0, 72, kSpace}, {'g'}}) {
    SCOPED_TRACE(keys[0]);
    check_golden(c, morvante(c.args, {.keys = {after_pixels(at_poll_of(p), keys),
                                               after_pixels(at_poll_of(p + 3000), {'s'}),
                                               on_wait({kEsc})}}));
  }
}

}  // namespace
