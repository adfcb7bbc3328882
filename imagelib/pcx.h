// PCX files: version 5, one plane of 8-bit indices, run-length encoded, 256-colour palette
// block at the end. Both entry points end the program on failure with the documented status.
#pragma once

#include <cstdint>

#include "imagelib/misc.h"

// Saves the screen rectangle of MaxX columns and MaxY rows from (0, 0).
void WritePCXFile(const char* FileName, uint16_t MaxX, uint16_t MaxY);

// Shows a PCX file, after printing its header report when Verbose is not 0.
void DisplayPCXFile(const char* FileName, int16_t Verbose);

// Size of the image last shown or written.
uint16_t PCXImageWidth();
uint16_t PCXImageHeight();
