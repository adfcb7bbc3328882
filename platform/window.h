// The SDL2 window front end: what a program's main() picks.
#pragma once

#include <string>

namespace pc {

// Installs the window front end for a program named `name` (shown in the title).
// The window itself opens with the first graphics mode.
void use_window_frontend(const std::string& name);

}  // namespace pc
