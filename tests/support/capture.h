// Captures of what a window shows, for tests on a display.
#pragma once

#include <gtk/gtk.h>

#include <algorithm>

namespace zuvan::testing {

// Pixels of the window (on a 10-pixel grid) whose colour is strongly saturated, as the test
// picture's bars are and the page's own drawing is not; -1 when the window cannot be read.
inline int saturated_pixels(GdkWindow* window) {
  const int width = gdk_window_get_width(window), height = gdk_window_get_height(window);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, width, height);
  if (shot == nullptr) return -1;
  int saturated = 0;
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  for (int y = 0; y < height; y += 10) {
    for (int x = 0; x < width; x += 10) {
      const guchar* p = pixels + y * stride + x * channels;
      if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 150) ++saturated;
    }
  }
  g_object_unref(shot);
  return saturated;
}

}  // namespace zuvan::testing
