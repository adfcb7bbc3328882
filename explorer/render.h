// Drawing a view to a file without a window: `PROGRAM --render FILE ARGS...`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "explorer/program.h"

namespace explorer {

// The largest picture of a command line: what the screen modes hold, and for a render.
inline constexpr ScreenSize kWindowMost = {1024, 768};
inline constexpr ScreenSize kRenderMost = {16384, 16384};

struct Render {
  std::string file;  // ends in .gif or .pcx, either case
  bool gif;
};

// `--render FILE` first: the render, with argc and argv then holding the program's name and
// the usual arguments. Nothing for any other command line. A --render without a usable FILE
// ends the program with a message and status 2.
std::optional<Render> take_render_option(int& argc, char**& argv);

// The screen a rendered picture is kept on and saved from: the mode's, as the save keys save
// it, for what the modes hold; the picture's own size beyond.
ScreenSize rendered_screen(int16_t maxx, int16_t maxy);

// Installs the front end of a render: no window, no keys, and on standard error, when it is
// a terminal, a progress bar of `pixels` pixels (percent, rate, time left).
void use_render_frontend(uint64_t pixels);
// The bar's last state and its end of line.
void end_progress();

// Writes the screen as the g (gif) or p key saves it, `screen` its size and maxx x maxy the
// picture; false, with a message on standard error, when the file cannot be written. The old
// file is kept then.
bool write_picture(const Render& render, const char* program, ScreenSize screen, int16_t maxx,
                   int16_t maxy);

}  // namespace explorer
