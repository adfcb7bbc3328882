/*
 * Names the window frontend before handing the command line to the run, whose result becomes the
 * exit code.
 */
#include "deep/fathom.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  pc::use_window_frontend("FATHOM");
  return fathom_run(argc, argv);
}
