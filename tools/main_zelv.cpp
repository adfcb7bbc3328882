/*
 * Selects the window frontend, then hands the arguments to zelv_run.
 */
#include "platform/window.h"
#include "tools/tools.h"

int main(int argc, char** argv) {
  pc::use_window_frontend("ZELV");
  return zelv_run(argc, argv);
}
