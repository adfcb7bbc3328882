// The explorers' palette: two circles of 108 hues, dim in 20..127 for escape counts and at
// full brightness, in complementary order, in 128..235 for periods.
#pragma once

namespace explorer {

extern float scales;  // brightness BRIGHT from the command line, 0..1
extern float scale;   // brightness in force while the palette is built

float special_scale(float c);
void SetMyColor(int C, int R, int G, int B);
void MyPalette();

}  // namespace explorer
