/*
 * Runs the shared explorer engine with the PELSKARO variant's settings.
 */
#include "period4/pelskaro.h"

int pelskaro_run(int argc, char** argv) {
  return explorer::Explorer<explorer::PelskaroVariant>::run(argc, argv);
}
