#include "platform/console.h"
#include "platform/window.h"
#include "tools/tools.h"

int main(int argc, char** argv) {
  pc::use_window_frontend("ZELV");
  pc::set_close_key(13);
  return zelv_run(argc, argv);
}
