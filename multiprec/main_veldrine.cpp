#include "multiprec/veldrine.h"
#include "platform/console.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  pc::use_window_frontend("VELDRINE");
  pc::set_close_key(27);
  return veldrine_run(argc, argv);
}
