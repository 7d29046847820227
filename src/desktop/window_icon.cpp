#include "desktop/window_icon.h"

#include <algorithm>
#include <cmath>

namespace zuvan {

namespace {

// Coverage of the icon's shapes over a pixel, by 4 x 4 samples.
template <class Inside>
double coverage(int x, int y, Inside inside) {
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) ++hits;
    }
  }
  return hits / 16.0;
}

IconPixels draw_icon() {
  IconPixels px{};
  // A rounded square over pixels 2..29 with a corner radius of 5.
  const auto in_square = [](double x, double y) {
    const double lo = 2, hi = 30, r = 5;
    if (x < lo || x > hi || y < lo || y > hi) return false;
    const double cx = std::clamp(x, lo + r, hi - r), cy = std::clamp(y, lo + r, hi - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  };
  // A play triangle: left side on column 13 (rows 10..21), point at column 21, rows 15..16.
  const auto in_triangle = [](double x, double y) {
    const double left = 13, tip = 22, top = 10, bottom = 22, mid = 16;
    if (x < left || x > tip) return false;
    const double half = (bottom - top) / 2 * (tip - x) / (tip - left);
    return y >= mid - half && y <= mid + half;
  };
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const double square = coverage(x, y, in_square);
      const double play = coverage(x, y, in_triangle) * square;
      std::uint8_t* p = &px[static_cast<std::size_t>((y * 32 + x) * 4)];
      // Accent blue, with white blended in where the triangle covers the pixel.
      p[0] = static_cast<std::uint8_t>(std::lround(0x4f + (255 - 0x4f) * play));
      p[1] = static_cast<std::uint8_t>(std::lround(0x8d + (255 - 0x8d) * play));
      p[2] = 255;
      // A faint halo around the square.
      const double halo = square > 0 ? 0 : 0.03 * coverage(x, y, [&](double fx, double fy) {
                                             return in_square(fx - 1, fy) ||
                                                    in_square(fx + 1, fy) ||
                                                    in_square(fx, fy - 1) || in_square(fx, fy + 1);
                                           });
      p[3] = static_cast<std::uint8_t>(std::lround(255 * std::max(square, halo)));
    }
  }
  return px;
}

}  // namespace

const IconPixels& window_icon() {
  static const IconPixels pixels = draw_icon();
  return pixels;
}

}  // namespace zuvan
