// Rendering without a window: `PROGRAM --render FILE ARGS...` writes the very bytes the g and
// p keys save of the finished picture, pictures larger than the screen modes that other
// decoders read, a progress bar on a terminal, and nothing on standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "deep/fathom.h"
#include "explorer/morvante.h"
#include "multiprec/veldrine.h"
#include "period4/pelskaro.h"
#include "platform/testing/runner.h"
#include "tests/support/decode.h"

namespace {

using pc::testing::on_wait;
using pc::testing::Result;
using Bytes = std::vector<uint8_t>;

constexpr int kEsc = 27;

// The name is also the stem of the files the save keys write, such as MORVANTE.GIF.
struct Program {
  const char* name;
  pc::testing::RunFunction run;
  bool saves;  // PELSKARO's g and p keys save nothing
};
// MORVANTE has to stay first: later tests take kPrograms[0] and expect its usage text.
const Program kPrograms[] = {{"MORVANTE", morvante_run, true},
                             {"VELDRINE", veldrine_run, true},
                             {"PELSKARO", pelskaro_run, false},
                             {"FATHOM", fathom_run, true}};

// The script is empty because a render ends by itself, without a key. The file name is relative to
// the run's own folder, and the file comes back in Result::files under that name.
Result render(const Program& p, const std::string& file, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--render", file};
  all.insert(all.end(), args.begin(), args.end());
  return pc::testing::run_program(p.run, p.name, all, {});
}

TEST(Render, TheBytesTheSaveKeysWrite) {
  // The views differ in what could upset a file: an eighth argument, an odd width of 101, and a
  // depth where the whole width, 2e-20, is less than one step of an 80-bit long double near 0.75
  // (about 5.4e-20).
  const std::vector<std::vector<std::string>> views = {
      {"64", "-0.75", "0", "1.5", "1.125", "64", "48"},
      {"200", "-0.7835", "0.1455", "0.008", "0.006", "320", "240", "0.5"},
      {"100", "0.3", "0.5", "0.1", "0.1", "101", "37"},
      {"300", "-0.75", "0.1", "1e-20", "7.5e-21", "640", "480"},
  };
  for (const Program& p : kPrograms)
    for (const std::vector<std::string>& view : views) {
      SCOPED_TRACE(std::string(p.name) + " " + view[3] + " " + view[5] + "x" + view[6]);
      // Each key waits until the program asks for one, so both saves hold the finished picture.
      const Result drawn = pc::testing::run_program(
          p.run, p.name, view, {.keys = {on_wait({'g'}), on_wait({'p'}), on_wait({kEsc})}});
      // The ending chooses the format in small or capital letters, and the file keeps the spelling
      // it was given.
      const Result gif = render(p, "out.gif", view), pcx = render(p, "OUT.PCX", view);
      for (const Result* r : {&gif, &pcx}) {
        EXPECT_EQ(r->status, 0) << r->err;
        EXPECT_EQ(r->out, "") << "nothing on standard output";
        EXPECT_EQ(r->err, "");
      }
      // These stop the test when a file is absent, since at() below would throw.
      ASSERT_EQ(gif.files.count("out.gif"), 1u);
      ASSERT_EQ(pcx.files.count("OUT.PCX"), 1u);
      if (p.saves) {
        EXPECT_EQ(gif.files.at("out.gif"), drawn.files.at(std::string(p.name) + ".GIF"));
        EXPECT_EQ(pcx.files.at("OUT.PCX"), drawn.files.at(std::string(p.name) + ".PCX"));
      } else {
        // With no saved file to compare, the PCX is decoded and held against the screen. It must
        // therefore contain the whole screen, including the part that a 101 x 37 picture leaves
        // uncovered.
        const testsupport::DecodedImage image = testsupport::decode_pcx(pcx.files.at("OUT.PCX"));
        ASSERT_TRUE(image.ok) << image.error;
        EXPECT_EQ(image.pixels, drawn.screen) << "the screen of the finished picture";
      }
    }
}

// Beyond the screen modes the screen is the picture's own size; giflib and Pillow read it.
TEST(Render, LargePicturesOtherProgramsRead) {
  // The limit of 24 iterations bounds the work for 4096 * 4096 = 16,777,216 pixels.
  const std::vector<std::string> view = {"24", "-0.75", "0", "1.5", "1.5", "4096", "4096"};
  const Result gif = render(kPrograms[0], "big.gif", view);
  ASSERT_EQ(gif.status, 0) << gif.err;
  const Bytes& file = gif.files.at("big.gif");
  const testsupport::DecodedImage image = testsupport::decode_gif(file);
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.screen_width, 4096);
  EXPECT_EQ(image.width, 4096);
  EXPECT_EQ(image.height, 4096);
  const Result pcx = render(kPrograms[0], "big.pcx", view);
  const testsupport::DecodedImage same = testsupport::decode_pcx(pcx.files.at("big.pcx"));
  ASSERT_TRUE(same.ok) << same.error;
  EXPECT_EQ(same.pixels, image.pixels) << "the PCX holds the same picture";

  // Pillow's reading, pixel for pixel.
  char folder[] = "/tmp/render.XXXXXX";
  // mkdtemp writes the unique name over the X's in place, so folder must be a writable array.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string in = std::string(folder) + "/big.gif", out = std::string(folder) + "/pixels";
  // The unnamed stream closes at the end of this statement, so the file is complete before Python
  // opens it.
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // For a palette image tobytes gives one index per pixel, row by row, which compares directly
  // with the decoder's pixels.
  const std::string command =
      "/usr/bin/python3 -c \"import sys; from PIL import Image; "
      "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).tobytes())\" " +
      in + " " + out;
  ASSERT_EQ(std::system(command.c_str()), 0) << "Pillow reads it";
  std::ifstream read(out, std::ios::binary);
  const Bytes pillow{std::istreambuf_iterator<char>(read), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(pillow == image.pixels) << "Pillow's pixels";
  std::system(("rm -rf " + std::string(folder)).c_str());
}

// On a terminal the progress goes on one line of standard error, to 100 %.
TEST(Render, AProgressBarOnATerminal) {
  // The body's return value arrives as r.status and its standard output as r.out. That is how 77,
  // meaning no pseudo-terminal could be had, reaches the skip after the run.
  const Result r = pc::testing::run([] {
    // O_NOCTTY keeps the terminal from becoming the controlling one. grantpt and unlockpt must
    // succeed before the other end can be opened.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
      std::printf("no pseudo-terminal here: %s", std::strerror(errno));
      return 77;
    }
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    std::string shown;
    // The reader drains the terminal while the program draws; its buffer is limited, and a full
    // one would block the writer.
    std::thread reader([&] {
      char buffer[4096];
      // Once the last terminal end is closed, read gives an error on Linux rather than 0, so the
      // loop stops on either.
      for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<size_t>(n));
    });
    const int saved = dup(STDERR_FILENO);
    // Closing the first descriptor leaves standard error as the terminal end held here. Were it
    // left open, restoring standard error would not end the reader, and join would wait forever.
    dup2(terminal, STDERR_FILENO);
    close(terminal);
    const int status = pc::testing::call_program(
        morvante_run, "MORVANTE",
        {"--render", "out.gif", "2000", "-0.75", "0", "1.5", "1.125", "1024", "768"});
    dup2(saved, STDERR_FILENO);  // the last end of the terminal: the reader sees its end
    // shown has no lock, so it may be read only after the join.
    reader.join();
    std::printf("%s", shown.c_str());
    return status;
  });
  if (r.status == 77) GTEST_SKIP() << r.out;  // a chroot without /dev/pts
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\r  0% ["), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\r100% [########################################] "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Mpixel/s"), std::string::npos) << r.out;
  // A terminal by default turns the newline it is sent into a carriage return and newline.
  EXPECT_TRUE(r.out.ends_with("\r\n") || r.out.ends_with("\n")) << "the line ends";
}

// Status 2 answers arguments that cannot be used, with the usage text; status 1 answers a file
// that cannot be written, with the reason.
TEST(Render, FailuresSayWhy) {
  const std::vector<std::string> view = {"64", "-0.75", "0", "1.5", "1.125", "64", "48"};
  const Result png = render(kPrograms[0], "out.png", view);
  EXPECT_EQ(png.status, 2);
  EXPECT_EQ(png.out, "");
  EXPECT_EQ(png.err.rfind("usage: morvante --render FILE.gif|FILE.pcx [max_iter ", 0), 0u)
      << png.err;
  const Result fifo = pc::testing::run([&] {
    // The FIFO is made inside the run, so that it lies in the folder where the program writes.
    // Opening a FIFO for writing normally waits for a reader, so the program has to recognise it
    // instead of simply opening it.
    mkfifo("out.gif", 0644);
    return pc::testing::call_program(morvante_run, "MORVANTE",
                                     {"--render", "out.gif", "64", "-0.75", "0", "1.5", "1.125"});
  });
  EXPECT_EQ(fifo.status, 1);
  EXPECT_EQ(fifo.out, "");
  EXPECT_EQ(fifo.err, "morvante: cannot write out.gif: it is a FIFO, not a regular file\n");
}

}  // namespace
