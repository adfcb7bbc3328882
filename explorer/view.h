// The view of the complex plane that an explorer draws, as a value: its centre and half sizes
// in the explorer's number type, and the arithmetic of exploring it with the mouse.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace explorer {

template <class Real>
struct View {
  Real centerR, centerI, deltaR, deltaI;

  bool operator==(const View& o) const {
    return centerR == o.centerR && centerI == o.centerI && deltaR == o.deltaR && deltaI == o.deltaI;
  }
};

template <class Real>
struct Point {
  Real r, i;
};

// The point that the variant's scan computes for screen pixel (x, y) of a maxx x maxy
// picture: the point that Enter reports with the crossing of the crosshair on that pixel.
template <class V>
Point<typename V::Real> point_of_pixel(const View<typename V::Real>& v, int x, int y, int16_t maxx,
                                       int16_t maxy) {
  const int iy = static_cast<int16_t>(maxy - y - 1);  // the scan row drawn on screen row y
  return {V::real_of_column(x, maxx, v), V::imag_of_row(iy, maxy, v)};
}

// The view `steps` wheel steps in (out for negative steps) about pixel (x, y): its half sizes
// halved `steps` times (or doubled -steps times), exactly, and its centre moved so that the
// pixel keeps its point, within the rounding of a subtraction.
template <class V>
View<typename V::Real> zoomed(const View<typename V::Real>& v, int x, int y, int16_t maxx,
                              int16_t maxy, int steps) {
  const Point<typename V::Real> pointed = point_of_pixel<V>(v, x, y, maxx, maxy);
  const typename V::Real zero = v.centerR - v.centerR;
  View<typename V::Real> z{zero, zero, v.deltaR, v.deltaI};
  for (int s = steps; s > 0; --s) {
    z.deltaR = z.deltaR / 2;
    z.deltaI = z.deltaI / 2;
  }
  for (int s = steps; s < 0; ++s) {
    z.deltaR = z.deltaR * 2;
    z.deltaI = z.deltaI * 2;
  }
  // Where the pixel lies from the centre in the new view.
  const Point<typename V::Real> offset = point_of_pixel<V>(z, x, y, maxx, maxy);
  z.centerR = pointed.r - offset.r;
  z.centerI = pointed.i - offset.i;
  return z;
}

// False when a half size has left the number type's range (doubled past its largest value).
template <class Real>
bool finite_view(const View<Real>& v) {
  if constexpr (std::is_floating_point_v<Real>)
    return std::isfinite(v.deltaR) && std::isfinite(v.deltaI);
  else
    return true;
}

}  // namespace explorer
