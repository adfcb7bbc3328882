/*
 * Selects the window front end, then hands over to morvante_run.
 */
#include "explorer/morvante.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  pc::use_window_frontend("MORVANTE");
  return morvante_run(argc, argv);
}
