#include "multiprec/veldrine.h"

int veldrine_run(int argc, char** argv) {
  return explorer::Explorer<explorer::VeldrineVariant>::run(argc, argv);
}
