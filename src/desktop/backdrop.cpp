#include "desktop/backdrop.h"

#include <algorithm>
#include <numbers>
#include <utility>

#include "desktop/idle.h"

namespace zuvan {

namespace {

struct Rgb {
  double r, g, b;
};

constexpr Rgb kCentre{0x1c / 255.0, 0x22 / 255.0, 0x30 / 255.0};
constexpr Rgb kOutside{0x0e / 255.0, 0x10 / 255.0, 0x15 / 255.0};
constexpr double kCentreX = 0.5, kCentreY = 0.35;  // of the width and the height
constexpr double kOutsideStop = 0.7;               // of the gradient's ray

void paint_backdrop(cairo_t* cr, double width, double height);

gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  paint_backdrop(cr, gtk_widget_get_allocated_width(widget),
                 gtk_widget_get_allocated_height(widget));
  auto* drawn = static_cast<std::function<void()>*>(data);
  if (*drawn) {
    // After the paint has reached the window.
    run_when_idle(std::exchange(*drawn, nullptr));
  }
  return TRUE;
}

// The ellipse of a CSS radial gradient sized to the farthest corner: the aspect of the one
// that touches the farthest sides, grown until it passes through the farthest corner (by the
// square root of two).
void paint_backdrop(cairo_t* cr, double width, double height) {
  const double cx = kCentreX * width, cy = kCentreY * height;
  const double ray_x = std::max(std::max(cx, width - cx), 1.0) * std::numbers::sqrt2;
  const double ray_y = std::max(std::max(cy, height - cy), 1.0) * std::numbers::sqrt2;

  cairo_pattern_t* gradient = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgb(gradient, 0, kCentre.r, kCentre.g, kCentre.b);
  cairo_pattern_add_color_stop_rgb(gradient, kOutsideStop, kOutside.r, kOutside.g, kOutside.b);
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, 1 / ray_x, 1 / ray_y);
  cairo_matrix_translate(&matrix, -cx, -cy);
  cairo_pattern_set_matrix(gradient, &matrix);
  cairo_save(cr);
  cairo_set_source(cr, gradient);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(gradient);
}

}  // namespace

GtkWidget* backdrop_new(std::function<void()> drawn) {
  GtkWidget* area = gtk_drawing_area_new();
  auto* once = new std::function<void()>(std::move(drawn));
  g_signal_connect_data(
      area, "draw", G_CALLBACK(&on_draw), once,
      +[](gpointer f, GClosure*) { delete static_cast<std::function<void()>*>(f); },
      GConnectFlags(0));
  return area;
}

}  // namespace zuvan
