/*
 * Runs the Explorer engine with MorvanteVariant and returns its result.
 */
#include "explorer/morvante.h"

int morvante_run(int argc, char** argv) {
  return explorer::Explorer<explorer::MorvanteVariant>::run(argc, argv);
}
