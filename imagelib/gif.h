// GIF files: the writer (a screen rectangle and the DAC as one GIF87a image) and the reader
// (shows a file on the screen). Both end the program on failure with the documented status.
#pragma once

#include <cstdint>

#include "imagelib/misc.h"

// Saves the rectangle of ImageWidth x ImageHeight at (ImageLeft, ImageTop) of a logical
// screen of ScreenWidth x ScreenHeight.
void WriteGIFFile(const char* FileName, uint16_t ScreenWidth, uint16_t ScreenHeight,
                  uint16_t ImageWidth, uint16_t ImageHeight, uint16_t ImageTop, uint16_t ImageLeft);

// Shows a GIF file, after printing its header reports when Verbose is not 0.
void DisplayGIFFile(const char* FileName, uint16_t Verbose);
