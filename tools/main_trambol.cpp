#include "platform/console.h"
#include "platform/window.h"
#include "tools/tools.h"

int main(int argc, char** argv) {
  pc::use_window_frontend("TRAMBOL");
  pc::set_close_key(13);
  return trambol_run(argc, argv);
}
