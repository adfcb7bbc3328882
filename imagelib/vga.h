// Video layer: BIOS and VBE mode calls, DAC colour registers and pixels, each one int86
// request of the video BIOS; SelectVideoMode opens a 256-colour screen through the graphics
// calls.
#pragma once

#include <cstdint>

#include "imagelib/misc.h"

struct ColorRegister {
  BYTE Red;
  BYTE Green;
  BYTE Blue;
};
static_assert(sizeof(ColorRegister) == 3);

void SetTextMode();
void CheckForVESA();
unsigned GetStandardVideoMode();
void SetStandardVideoMode(unsigned Mode);
int GetVESAVideoMode();
int SetVESAVideoMode(unsigned Mode, unsigned ClearVMemFlag);
int DetectVGA256();
int SelectVideoMode(unsigned Width, unsigned Height, unsigned ClearVMemFlag);
void SetAColorReg(unsigned RegNum, unsigned Red, unsigned Green, unsigned Blue);
void GetAColorReg(unsigned RegNum, unsigned* Red, unsigned* Green, unsigned* Blue);
void SetPixelValue(unsigned Col, unsigned Row, unsigned Value);
unsigned GetPixelValue(unsigned Col, unsigned Row);
void SetAllColorRegs(ColorRegister* Palette);
void GetAllColorRegs(ColorRegister* Palette);
