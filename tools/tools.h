// The image tools: ZELV shows a 256-colour PCX or GIF file, TRAMBOL converts a 256-colour PCX
// file to GIF. Each run function is the whole program; it ends through pc::end_program.
#pragma once

int zelv_run(int argc, char** argv);
int trambol_run(int argc, char** argv);

namespace tools {

// Back to text mode and the end of the program: what Enter does once the picture is shown,
// and what the window's close button does at any time.
[[noreturn]] void EndDisplay();

}  // namespace tools
