#include "desktop/page_layer.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "desktop/idle.h"

namespace zuvan {

namespace {

// The side of the square tiles, in device pixels, by which the page's visible parts are found.
constexpr int kTile = 32;

constexpr char kKey[] = "zuvan-page-layer";

struct PageLayer {
  cairo_surface_t* copy = nullptr;   // the page's picture, at the widget's size in device pixels
  cairo_region_t* stale = nullptr;   // the parts of the copy the web view has asked to redraw
  cairo_region_t* shown = nullptr;   // the tiles of the copy that hold a visible pixel
  bool taking = false;               // the web view is drawing into the copy
  std::function<void()> shown_told;  // told once of the first visible pixel

  ~PageLayer() {
    if (copy != nullptr) cairo_surface_destroy(copy);
    if (stale != nullptr) cairo_region_destroy(stale);
    if (shown != nullptr) cairo_region_destroy(shown);
  }
};

PageLayer* layer_of(GtkWidget* widget) {
  return static_cast<PageLayer*>(g_object_get_data(G_OBJECT(widget), kKey));
}

// Whatever the web view's window has invalidated is a change of the page (the video below is
// another window).
void on_invalidate(GdkWindow* window, cairo_region_t* region) {
  gpointer widget = nullptr;
  gdk_window_get_user_data(window, &widget);
  if (widget == nullptr) return;
  if (PageLayer* layer = layer_of(GTK_WIDGET(widget))) {
    cairo_region_union(layer->stale, region);
  }
}

void on_realize(GtkWidget* widget, gpointer) {
  gdk_window_set_invalidate_handler(gtk_widget_get_window(widget), &on_invalidate);
}

// The tiles of `copy` that hold a pixel that is not wholly transparent, in the widget's
// coordinates (logical pixels).
cairo_region_t* visible_tiles(cairo_surface_t* copy, int scale) {
  cairo_surface_flush(copy);
  const int width = cairo_image_surface_get_width(copy);
  const int height = cairo_image_surface_get_height(copy);
  const int stride = cairo_image_surface_get_stride(copy);
  const unsigned char* data = cairo_image_surface_get_data(copy);
  cairo_region_t* shown = cairo_region_create();
  for (int ty = 0; ty < height; ty += kTile) {
    const int rows = std::min(kTile, height - ty);
    for (int tx = 0; tx < width; tx += kTile) {
      const int columns = std::min(kTile, width - tx);
      bool visible = false;
      for (int y = ty; y < ty + rows && !visible; ++y) {
        // ARGB32 in native order: alpha is the top byte of each 32-bit pixel.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride) + tx;
        for (int x = 0; x < columns && !visible; ++x)
          visible = (row[x] >> 24) != 0;
      }
      if (!visible) continue;
      // In logical pixels, rounded outwards.
      const int x0 = tx / scale, y0 = ty / scale;
      const int x1 = (tx + columns + scale - 1) / scale, y1 = (ty + rows + scale - 1) / scale;
      const cairo_rectangle_int_t tile{x0, y0, x1 - x0, y1 - y0};
      cairo_region_union_rectangle(shown, &tile);
    }
  }
  return shown;
}

// Brings the copy up to date: a new size takes the whole page again, otherwise only the parts
// the web view asked to redraw are taken again.
void refresh(GtkWidget* widget, PageLayer& layer) {
  const int scale = gtk_widget_get_scale_factor(widget);
  const int width = gtk_widget_get_allocated_width(widget) * scale;
  const int height = gtk_widget_get_allocated_height(widget) * scale;
  if (layer.copy == nullptr || cairo_image_surface_get_width(layer.copy) != width ||
      cairo_image_surface_get_height(layer.copy) != height) {
    if (layer.copy != nullptr) cairo_surface_destroy(layer.copy);
    layer.copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_set_device_scale(layer.copy, scale, scale);
    const cairo_rectangle_int_t all{0, 0, width / scale, height / scale};
    cairo_region_union_rectangle(layer.stale, &all);
  }
  if (cairo_region_is_empty(layer.stale)) return;

  cairo_t* cr = cairo_create(layer.copy);
  gdk_cairo_region(cr, layer.stale);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // The region is emptied first: whatever the web view invalidates while it draws is drawn
  // at the next turn.
  cairo_region_destroy(layer.stale);
  layer.stale = cairo_region_create();
  layer.taking = true;
  gtk_widget_draw(widget, cr);
  layer.taking = false;
  cairo_destroy(cr);

  if (layer.shown != nullptr) cairo_region_destroy(layer.shown);
  layer.shown = visible_tiles(layer.copy, scale);
}

gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer) {
  PageLayer* layer = layer_of(widget);
  if (layer == nullptr || layer->taking) return FALSE;  // the web view draws as it would
  refresh(widget, *layer);
  if (layer->shown == nullptr || cairo_region_is_empty(layer->shown)) return TRUE;
  if (layer->shown_told) {
    // After this paint: whatever it hides may go.
    run_when_idle(std::exchange(layer->shown_told, nullptr));
  }
  cairo_save(cr);
  gdk_cairo_region(cr, layer->shown);
  cairo_clip(cr);
  cairo_set_source_surface(cr, layer->copy, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return TRUE;
}

}  // namespace

void paint_page_where_it_shows(GtkWidget* web_view, std::function<void()> shown) {
  auto* layer = new PageLayer();
  layer->stale = cairo_region_create();
  layer->shown_told = std::move(shown);
  g_object_set_data_full(
      G_OBJECT(web_view), kKey, layer, +[](gpointer p) { delete static_cast<PageLayer*>(p); });
  g_signal_connect(web_view, "realize", G_CALLBACK(&on_realize), nullptr);
  if (gtk_widget_get_realized(web_view)) on_realize(web_view, nullptr);
  // Before the web view's own handler, which runs only for the copy.
  g_signal_connect(web_view, "draw", G_CALLBACK(&on_draw), nullptr);
}

}  // namespace zuvan
