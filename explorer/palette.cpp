#include "explorer/palette.h"

#include <cmath>

#include "platform/graphics.h"

namespace explorer {

float scales = 0.75f;
float scale = 1.0f;

float special_scale(float c) {
  return static_cast<float>(std::sqrt(static_cast<double>(c)));
}

namespace {

// A level 0..18 as its square-root fraction of full intensity; the quotient is formed in
// extended precision and rounded to float before the root.
float level(int v) {
  return special_scale(static_cast<float>(static_cast<long double>(v) / 18));
}

}  // namespace

void SetMyColor(int C, int R, int G, int B) {
  float red = level(R);
  float biggest = red;
  float green = level(G);
  if (green > biggest) biggest = green;
  float blue = level(B);
  if (blue > biggest) biggest = blue;
  const float x = static_cast<float>(static_cast<long double>(scale) *
                                     static_cast<long double>(63.9) / biggest);
  red = x * red;
  green = x * green;
  blue = x * blue;
  pc::setrgbpalette(C, static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue));
}

void MyPalette() {
  scale = scales;
  // Dim circle, blue -> cyan -> green -> yellow -> red -> magenta -> blue.
  for (int k = 0; k < 108; ++k) {
    const int run = k / 18;
    int r = 0, g = 0, b = 0;
    switch (run) {
      case 0:
        r = 0, g = k, b = 18;
        break;
      case 1:
        r = 0, g = 18, b = 36 - k;
        break;
      case 2:
        r = k - 36, g = 18, b = 0;
        break;
      case 3:
        r = 18, g = 72 - k, b = 0;
        break;
      case 4:
        r = 18, g = 0, b = k - 72;
        break;
      default:
        r = 108 - k, g = 0, b = 18;
        break;
    }
    SetMyColor(20 + k, r, g, b);
  }
  scale = 1.0f;
  // Bright circle from entry 235 down, starting half a turn on: yellow -> red first.
  int entry = 235;
  for (int g = 18; g >= 1; --g) SetMyColor(entry--, 18, g, 0);
  for (int b = 0; b <= 17; ++b) SetMyColor(entry--, 18, 0, b);
  for (int r = 18; r >= 1; --r) SetMyColor(entry--, r, 0, 18);
  for (int g = 0; g <= 17; ++g) SetMyColor(entry--, 0, g, 18);
  for (int b = 18; b >= 1; --b) SetMyColor(entry--, 0, 18, b);
  for (int r = 0; r <= 17; ++r) SetMyColor(entry--, r, 18, 0);
  pc::setrgbpalette(248, 63, 63, 63);
  pc::setrgbpalette(247, 63, 63, 63);
  pc::setrgbpalette(255, 63, 63, 63);
  pc::setrgbpalette(240, 0, 0, 0);
}

}  // namespace explorer
