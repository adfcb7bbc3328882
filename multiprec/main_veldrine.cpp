/*
 * Selects the window frontend first, then returns veldrine_run's result as exit status.
 */
#include "multiprec/veldrine.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  pc::use_window_frontend("VELDRINE");
  return veldrine_run(argc, argv);
}
