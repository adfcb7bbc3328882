/*
 * Selects the window frontend, then hands the arguments to trambol_run.
 */
#include "platform/window.h"
#include "tools/tools.h"

int main(int argc, char** argv) {
  pc::use_window_frontend("TRAMBOL");
  return trambol_run(argc, argv);
}
