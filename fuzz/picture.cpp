#include "fuzz/picture.h"

#include <cstring>

namespace fuzz {

Picture PictureFrom(Bytes& in, unsigned left, unsigned top, unsigned width, unsigned height) {
  Picture p;
  p.left = left;
  p.top = top;
  p.width = width;
  p.height = height;
  const size_t count = size_t{width} * height;
  const size_t given = std::min(count, in.Left());
  p.pixels.resize(count);
  for (size_t i = 0; i < given; ++i) p.pixels[i] = in.Byte();
  for (size_t i = given; i < count && given > 0; ++i) p.pixels[i] = p.pixels[i % given];
  const bool ramp = in.Left() == 0;
  BYTE* dac = &p.palette[0].Red;
  for (unsigned i = 0; i < sizeof p.palette; ++i)
    dac[i] = static_cast<BYTE>((ramp ? i * 7 + i / 3 : in.Byte()) & 0x3F);
  return p;
}

void Show(const Picture& p) {
  for (unsigned y = 0; y < p.height; ++y)
    for (unsigned x = 0; x < p.width; ++x)
      SetPixelValue(p.left + x, p.top + y, p.pixels[size_t{y} * p.width + x]);
  ColorRegister palette[256];
  std::memcpy(palette, p.palette, sizeof palette);
  SetAllColorRegs(palette);
}

void ExpectShown(const Picture& p, unsigned screen_w, unsigned screen_h) {
  for (unsigned y = 0; y < p.height; ++y)
    for (unsigned x = 0; x < p.width; ++x)
      if (GetPixelValue(p.left + x, p.top + y) != p.pixels[size_t{y} * p.width + x])
        Fail("a pixel of the image differs after the round trip");
  // The ring around the rectangle, as far as it lies on the screen.
  const long x0 = long{p.left} - 1, y0 = long{p.top} - 1;
  const long x1 = long{p.left} + p.width, y1 = long{p.top} + p.height;
  for (long y = y0; y <= y1; ++y)
    for (long x = x0; x <= x1; ++x) {
      const bool ring = y == y0 || y == y1 || x == x0 || x == x1;
      if (!ring || x < 0 || y < 0 || x >= long{screen_w} || y >= long{screen_h}) continue;
      if (GetPixelValue(static_cast<unsigned>(x), static_cast<unsigned>(y)) != 0)
        Fail("a pixel outside the image was drawn");
    }
  ColorRegister dac[256];
  GetAllColorRegs(dac);
  if (std::memcmp(dac, p.palette, sizeof dac) != 0) Fail("the DAC differs after the round trip");
}

}  // namespace fuzz
