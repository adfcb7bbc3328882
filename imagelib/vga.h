// Video layer: BIOS and VBE mode calls, DAC colour registers and pixels, each one int86
// request of the video BIOS; SelectVideoMode opens a 256-colour screen through the graphics
// calls.
#pragma once

#include <cstdint>

#include "imagelib/misc.h"

void SetTextMode();
void CheckForVESA();
unsigned GetStandardVideoMode();
void SetStandardVideoMode(unsigned Mode);
int GetVESAVideoMode();
int SetVESAVideoMode(unsigned Mode, unsigned ClearVMemFlag);
int DetectVGA256();
// Opens the 256-colour screen that holds Width x Height (larger images keep their pixels
// off-screen); the graphics calls' error code, 0 once the screen is open.
int OpenVideoMode(unsigned Width, unsigned Height);
// The same, ending the program with the graphics error and status 1 when it fails.
int SelectVideoMode(unsigned Width, unsigned Height, unsigned ClearVMemFlag);
void SetAColorReg(unsigned RegNum, unsigned Red, unsigned Green, unsigned Blue);
void GetAColorReg(unsigned RegNum, unsigned* Red, unsigned* Green, unsigned* Blue);
void SetPixelValue(unsigned Col, unsigned Row, unsigned Value);
unsigned GetPixelValue(unsigned Col, unsigned Row);
void SetAllColorRegs(ColorRegister* Palette);
void GetAllColorRegs(ColorRegister* Palette);
