// The image tools: ZELV shows a 256-colour PCX or GIF file, TRAMBOL converts a 256-colour PCX
// file to GIF. Each run function is the whole program; it ends through pc::end_program.
#pragma once

int zelv_run(int argc, char** argv);
int trambol_run(int argc, char** argv);
