/*
 * Selects the window front end, then returns the explorer's result as exit status.
 */
#include "period4/pelskaro.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  pc::use_window_frontend("PELSKARO");
  return pelskaro_run(argc, argv);
}
