/*
 * Restores text mode first, then ends the program with status 0.
 */
#include "imagelib/vga.h"
#include "platform/console.h"
#include "tools/tools.h"

namespace tools {

void EndDisplay() {
  SetTextMode();
  pc::end_program(0);
}

}  // namespace tools
