#include "webview/page_layer.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "desktop/idle.h"

namespace zuvan {

namespace {

// The side of the square tiles, in device pixels, by which the page's visible parts are found
// and its changes are taken into the copy.
constexpr int kTile = 32;

constexpr char kKey[] = "zuvan-page-layer";

// The most memory kept from one change of WebKit's frame to the next for the pixels it paints
// over.
constexpr std::size_t kKeptPixelBytes = std::size_t{1} << 20;

struct PageLayer {
  cairo_surface_t* copy = nullptr;   // the page's picture, at the widget's size in device pixels
  cairo_surface_t* frame = nullptr;  // WebKit's frames as drawn, where they keep old pixels
  bool frame_drawn = false;          // `frame` holds WebKit's frame everywhere
  int scale = 1;                     // the copy's device scale
  std::vector<bool> visible;         // by tile, row by row: the tile holds a visible pixel
  std::vector<std::uint32_t> prior;  // `frame` where WebKit redraws it, before it does
  cairo_region_t* shown = nullptr;   // the visible tiles, in the widget's (logical) coordinates
  cairo_region_t* stale = nullptr;   // the parts of WebKit's frame it has asked to redraw
  bool taking = false;               // the web view is drawing its frame for the layer
  bool snapshot_running = false;     // a snapshot of the page is being painted
  bool snapshot_again = false;       // the page changed after that snapshot was asked for
  bool redrawing = false;            // the layer itself invalidates the web view's window
  std::function<void()> shown_told;  // told once of the first visible pixel
  // Told the copy and the visible tiles after each change; answers whether the video surface
  // puts the page on the screen itself.
  std::function<bool(cairo_surface_t*, const cairo_region_t*)> changed;
  bool put_elsewhere = false;  // what `changed` answered last
  bool taking_soon = false;    // take_changes is due

  ~PageLayer() {
    if (copy != nullptr) cairo_surface_destroy(copy);
    if (frame != nullptr) cairo_surface_destroy(frame);
    if (shown != nullptr) cairo_region_destroy(shown);
    if (stale != nullptr) cairo_region_destroy(stale);
  }

  int width() const { return cairo_image_surface_get_width(copy); }
  int height() const { return cairo_image_surface_get_height(copy); }
  int columns() const { return (width() + kTile - 1) / kTile; }
  int rows() const { return (height() + kTile - 1) / kTile; }
};

PageLayer* layer_of(GtkWidget* widget) {
  return static_cast<PageLayer*>(g_object_get_data(G_OBJECT(widget), kKey));
}

// Without compositing (hardware acceleration turned off), WebKit paints each change of the
// page over the frame it had: where a transparent page has become more transparent (a panel
// closed, a digit changed), the old pixels stay in its frames. Its snapshots are painted from
// nothing. With compositing, its frames are what the page draws.
bool frames_keep_old_pixels(GtkWidget* widget) {
  return webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(
             WEBKIT_WEB_VIEW(widget))) == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

// A tile of the copy in device pixels, clipped to the copy.
cairo_rectangle_int_t tile_rect(const PageLayer& layer, int column, int row) {
  const int x = column * kTile, y = row * kTile;
  return {x, y, std::min(kTile, layer.width() - x), std::min(kTile, layer.height() - y)};
}

// `rect` (device pixels) in the widget's coordinates, rounded outwards.
cairo_rectangle_int_t logical(const cairo_rectangle_int_t& rect, int scale) {
  const int x0 = rect.x / scale, y0 = rect.y / scale;
  const int x1 = (rect.x + rect.width + scale - 1) / scale;
  const int y1 = (rect.y + rect.height + scale - 1) / scale;
  return {x0, y0, x1 - x0, y1 - y0};
}

// Whether the tile holds a pixel that is not wholly transparent.
bool tile_visible(cairo_surface_t* surface, const cairo_rectangle_int_t& tile) {
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = tile.y; y < tile.y + tile.height; ++y) {
    // ARGB32 in native order: alpha is the top byte of each 32-bit pixel.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride) + tile.x;
    for (int x = 0; x < tile.width; ++x) {
      if ((row[x] >> 24) != 0) return true;
    }
  }
  return false;
}

// Makes `shown` anew from the visible tiles.
void gather_shown(PageLayer& layer) {
  std::vector<cairo_rectangle_int_t> tiles;
  for (int row = 0; row < layer.rows(); ++row) {
    for (int column = 0; column < layer.columns(); ++column) {
      if (layer.visible[static_cast<std::size_t>(row * layer.columns() + column)]) {
        tiles.push_back(logical(tile_rect(layer, column, row), layer.scale));
      }
    }
  }
  if (layer.shown != nullptr) cairo_region_destroy(layer.shown);
  layer.shown = cairo_region_create_rectangles(tiles.data(), static_cast<int>(tiles.size()));
}

// Tells the video surface the page as it is now.
void publish(PageLayer& layer) {
  layer.put_elsewhere =
      layer.changed && layer.copy != nullptr && layer.changed(layer.copy, layer.shown);
}

// The tiles that `region` (logical pixels) touches, as (column, row) pairs.
std::vector<std::pair<int, int>> tiles_in(const PageLayer& layer, const cairo_region_t* region) {
  std::vector<std::pair<int, int>> tiles;
  for (int row = 0; row < layer.rows(); ++row) {
    for (int column = 0; column < layer.columns(); ++column) {
      const cairo_rectangle_int_t tile = logical(tile_rect(layer, column, row), layer.scale);
      if (cairo_region_contains_rectangle(region, &tile) != CAIRO_REGION_OVERLAP_OUT) {
        tiles.emplace_back(column, row);
      }
    }
  }
  return tiles;
}

// Looks again at which of `tiles` hold a visible pixel.
void rescan(PageLayer& layer, const std::vector<std::pair<int, int>>& tiles) {
  if (tiles.empty()) return;
  cairo_surface_flush(layer.copy);
  for (const auto& [column, row] : tiles) {
    layer.visible[static_cast<std::size_t>(row * layer.columns() + column)] =
        tile_visible(layer.copy, tile_rect(layer, column, row));
  }
  gather_shown(layer);
}

// Asks GTK to paint `region` (logical pixels) of the web view again: the video under it and
// the copy over it. The web view's own frame is not drawn for it.
void redraw(GtkWidget* widget, PageLayer& layer, const cairo_region_t* region) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window == nullptr || cairo_region_is_empty(region)) return;
  layer.redrawing = true;
  gdk_window_invalidate_region(window, region, TRUE);
  layer.redrawing = false;
}

void take_snapshot(GtkWidget* widget, PageLayer& layer);

// A new size: a new copy, empty until the page has been taken into it. True when it is new.
bool fit_copy(GtkWidget* widget, PageLayer& layer) {
  const int scale = gtk_widget_get_scale_factor(widget);
  const int width = gtk_widget_get_allocated_width(widget) * scale;
  const int height = gtk_widget_get_allocated_height(widget) * scale;
  if (layer.copy != nullptr && layer.width() == width && layer.height() == height &&
      layer.scale == scale) {
    return false;
  }
  if (layer.copy != nullptr) cairo_surface_destroy(layer.copy);
  layer.copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_set_device_scale(layer.copy, scale, scale);
  if (layer.frame != nullptr) cairo_surface_destroy(layer.frame);
  layer.frame = nullptr;
  layer.frame_drawn = false;
  if (frames_keep_old_pixels(widget)) {
    layer.frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_set_device_scale(layer.frame, scale, scale);
  }
  layer.scale = scale;
  layer.visible.assign(static_cast<std::size_t>(layer.columns() * layer.rows()), false);
  gather_shown(layer);
  const cairo_rectangle_int_t all{0, 0, width / scale, height / scale};
  cairo_region_union_rectangle(layer.stale, &all);
  return true;
}

// `region` (logical pixels) as rectangles of device pixels, clipped to the copy.
std::vector<cairo_rectangle_int_t> device_rects(const PageLayer& layer,
                                                const cairo_region_t* region) {
  std::vector<cairo_rectangle_int_t> rects;
  for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    const int x0 = std::clamp(r.x * layer.scale, 0, layer.width());
    const int y0 = std::clamp(r.y * layer.scale, 0, layer.height());
    const int x1 = std::clamp((r.x + r.width) * layer.scale, 0, layer.width());
    const int y1 = std::clamp((r.y + r.height) * layer.scale, 0, layer.height());
    if (x1 > x0 && y1 > y0) rects.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  return rects;
}

// The pixels of `surface` in `rects`, rect after rect, row by row, into `pixels`. The caller
// keeps `pixels` from one call to the next: growing fresh memory for each change of the page
// cost the UI thread more than the copy itself (page faults and moves of what was copied).
void pixels_in(cairo_surface_t* surface, const std::vector<cairo_rectangle_int_t>& rects,
               std::vector<std::uint32_t>& pixels) {
  std::size_t count = 0;
  for (const auto& rect : rects)
    count += static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
  pixels.resize(count);
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::uint32_t* to = pixels.data();
  for (const auto& rect : rects) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride) + rect.x;
      to = std::copy(row, row + rect.width, to);
    }
  }
}

// Where WebKit's frames keep old pixels, each of its new frame's pixels is the page's new pixel
// painted over the frame's old one (`before`, in `rects`). That is the page's own pixel where the
// old one was transparent, and where the new one is opaque over an old one at most half opaque
// (the page's pixel is then opaque too, to within 1/255). Those are taken into the copy; whether
// every changed pixel was one of them (else only a snapshot tells what the page draws there).
bool take_sure_pixels(PageLayer& layer, const std::vector<cairo_rectangle_int_t>& rects,
                      const std::vector<std::uint32_t>& before) {
  cairo_surface_flush(layer.frame);
  cairo_surface_flush(layer.copy);
  const int frame_stride = cairo_image_surface_get_stride(layer.frame);
  const int copy_stride = cairo_image_surface_get_stride(layer.copy);
  const unsigned char* frame = cairo_image_surface_get_data(layer.frame);
  unsigned char* copy = cairo_image_surface_get_data(layer.copy);
  bool sure = true;
  std::size_t i = 0;
  for (const auto& rect : rects) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      const auto* now = reinterpret_cast<const std::uint32_t*>(frame + y * frame_stride) + rect.x;
      auto* page = reinterpret_cast<std::uint32_t*>(copy + y * copy_stride) + rect.x;
      for (int x = 0; x < rect.width; ++x, ++i) {
        const std::uint32_t old_alpha = before[i] >> 24, new_alpha = now[x] >> 24;
        if (old_alpha == 0 || (new_alpha == 255 && old_alpha <= 128)) {
          page[x] = now[x];
        } else {
          sure = false;
        }
      }
    }
  }
  cairo_surface_mark_dirty(layer.copy);
  return sure;
}

// Draws the parts of WebKit's frame that it asked to redraw, and takes them into the copy:
// where its frames are what the page draws, all of them; else (they keep old pixels) the frame
// is drawn into a picture of its own, and only the pixels that are surely the page's are taken,
// a snapshot of the page telling the rest.
void draw_frame(GtkWidget* widget, PageLayer& layer) {
  if (cairo_region_is_empty(layer.stale)) return;
  cairo_region_t* stale = std::exchange(layer.stale, cairo_region_create());
  const bool keeps_old = layer.frame != nullptr;
  cairo_surface_t* target = keeps_old ? layer.frame : layer.copy;
  // The pixels before the change matter only once the frame picture holds WebKit's frame.
  const bool compare = keeps_old && layer.frame_drawn;
  const auto rects = compare ? device_rects(layer, stale) : std::vector<cairo_rectangle_int_t>{};
  if (compare) pixels_in(target, rects, layer.prior);
  cairo_t* cr = cairo_create(target);
  gdk_cairo_region(cr, stale);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // Whatever the web view invalidates while it draws is drawn at the next turn.
  layer.taking = true;
  gtk_widget_draw(widget, cr);
  layer.taking = false;
  cairo_destroy(cr);
  if (keeps_old) {
    // A new frame picture held nothing before: its first pixels may be old ones of WebKit's.
    const bool sure = compare && take_sure_pixels(layer, rects, layer.prior);
    layer.frame_drawn = true;
    // A change of a megabyte or more (a panel over much of the page) is rare: its pixels are
    // not held for the program's life, as the small ones (a digit, the bar) are.
    if (layer.prior.capacity() * sizeof(std::uint32_t) >= kKeptPixelBytes) {
      std::vector<std::uint32_t>().swap(layer.prior);
    }
    // A snapshot that is being painted may show the page from before this change.
    if (!sure || layer.snapshot_running) take_snapshot(widget, layer);
  }
  rescan(layer, tiles_in(layer, stale));
  cairo_region_destroy(stale);
}

// Takes the tiles of `picture` (the page as a snapshot painted it) that differ from the copy
// into the copy, and has them painted again.
void take_picture(GtkWidget* widget, PageLayer& layer, cairo_surface_t* picture) {
  if (cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE) return;
  // WebKit paints the snapshot in device pixels, yet leaves its device scale at 1 on a scaled
  // display: a snapshot of the copy's pixel size is the page at the copy's scale, pixel for
  // pixel. Else its size in the widget's pixels tells; a snapshot of the page at another size
  // is left: the one asked for at the new size follows.
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(picture, &sx, &sy);
  const bool device_sized = cairo_image_surface_get_width(picture) == layer.width() &&
                            cairo_image_surface_get_height(picture) == layer.height();
  if (!device_sized &&
      (std::lround(cairo_image_surface_get_width(picture) / sx) != layer.width() / layer.scale ||
       std::lround(cairo_image_surface_get_height(picture) / sy) != layer.height() / layer.scale)) {
    return;
  }
  // The snapshot in the copy's pixels: as it is where they are alike.
  cairo_surface_t* page = nullptr;
  if (cairo_image_surface_get_format(picture) == CAIRO_FORMAT_ARGB32 && device_sized) {
    page = cairo_surface_reference(picture);
  } else {
    page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, layer.width(), layer.height());
    if (device_sized) {
      cairo_surface_set_device_scale(page, sx, sy);
    } else {
      cairo_surface_set_device_scale(page, layer.scale, layer.scale);
    }
    cairo_t* cr = cairo_create(page);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  cairo_surface_flush(page);
  cairo_surface_flush(layer.copy);
  const int from_stride = cairo_image_surface_get_stride(page);
  const int to_stride = cairo_image_surface_get_stride(layer.copy);
  const unsigned char* from = cairo_image_surface_get_data(page);
  unsigned char* to = cairo_image_surface_get_data(layer.copy);
  std::vector<std::pair<int, int>> changed;
  cairo_region_t* region = cairo_region_create();
  for (int row = 0; row < layer.rows(); ++row) {
    for (int column = 0; column < layer.columns(); ++column) {
      const cairo_rectangle_int_t tile = tile_rect(layer, column, row);
      const std::size_t bytes = static_cast<std::size_t>(tile.width) * 4;
      const auto offset = [&](int stride, int y) {
        return static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(tile.x) * 4;
      };
      bool differs = false;
      for (int y = tile.y; y < tile.y + tile.height && !differs; ++y)
        differs = std::memcmp(from + offset(from_stride, y), to + offset(to_stride, y), bytes) != 0;
      if (!differs) continue;
      for (int y = tile.y; y < tile.y + tile.height; ++y)
        std::memcpy(to + offset(to_stride, y), from + offset(from_stride, y), bytes);
      changed.emplace_back(column, row);
      const cairo_rectangle_int_t shown = logical(tile, layer.scale);
      cairo_region_union_rectangle(region, &shown);
    }
  }
  cairo_surface_mark_dirty(layer.copy);
  cairo_surface_destroy(page);
  rescan(layer, changed);
  if (!changed.empty()) publish(layer);
  if (!layer.put_elsewhere) redraw(widget, layer, region);
  cairo_region_destroy(region);
}

void on_snapshot(GObject* source, GAsyncResult* result, gpointer) {
  GError* e = nullptr;
  cairo_surface_t* picture =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &e);
  if (e != nullptr) g_error_free(e);
  GtkWidget* widget = GTK_WIDGET(source);
  PageLayer* layer = layer_of(widget);
  if (layer == nullptr) {
    if (picture != nullptr) cairo_surface_destroy(picture);
    return;
  }
  layer->snapshot_running = false;
  // A copy of another size waits for the snapshot that its first draw asks for.
  if (picture != nullptr && layer->copy != nullptr) take_picture(widget, *layer, picture);
  if (picture != nullptr) cairo_surface_destroy(picture);
  if (std::exchange(layer->snapshot_again, false)) take_snapshot(widget, *layer);
}

// Asks WebKit for a snapshot of the page as it is now; one at a time, and once more after it
// when the page changed in the meantime.
void take_snapshot(GtkWidget* widget, PageLayer& layer) {
  if (layer.snapshot_running) {
    layer.snapshot_again = true;
    return;
  }
  layer.snapshot_running = true;
  webkit_web_view_get_snapshot(
      WEBKIT_WEB_VIEW(widget), WEBKIT_SNAPSHOT_REGION_VISIBLE,
      static_cast<WebKitSnapshotOptions>(WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND |
                                         WEBKIT_SNAPSHOT_OPTIONS_INCLUDE_SELECTION_HIGHLIGHTING),
      nullptr, &on_snapshot, nullptr);
}

// Takes the page as it is now into the copy (at a new size, where WebKit's frames keep old
// pixels, from a snapshot) and tells the video surface: on each paint of GTK's, or outside them
// while the surface puts the page on the screen.
void take_page(GtkWidget* widget, PageLayer& layer) {
  if (fit_copy(widget, layer) && frames_keep_old_pixels(widget)) take_snapshot(widget, layer);
  draw_frame(widget, layer);
  publish(layer);
}

// Told once after the page's first visible pixel has reached the screen.
void tell_shown(PageLayer& layer) {
  if (layer.shown_told && !cairo_region_is_empty(layer.shown)) {
    run_when_idle(std::exchange(layer.shown_told, nullptr));
  }
}

// Takes the page's changes into the copy outside GTK's paints, while the video surface puts the
// page on the screen; where it no longer does, GTK paints the page again.
gboolean take_changes(gpointer data) {
  auto* widget = GTK_WIDGET(data);
  PageLayer* layer = layer_of(widget);
  if (layer == nullptr || !gtk_widget_get_realized(widget)) return G_SOURCE_REMOVE;
  layer->taking_soon = false;
  take_page(widget, *layer);
  if (!layer->put_elsewhere) {
    const cairo_rectangle_int_t all{0, 0, gtk_widget_get_allocated_width(widget),
                                    gtk_widget_get_allocated_height(widget)};
    cairo_region_t* region = cairo_region_create_rectangle(&all);
    redraw(widget, *layer, region);
    cairo_region_destroy(region);
  }
  tell_shown(*layer);
  return G_SOURCE_REMOVE;
}

// Whatever the web view's window has invalidated is a change of the page (the video below is
// another window), unless the layer asked for it. While the video surface puts the page on
// the screen, the change is taken from here and GTK paints nothing for it.
void on_invalidate(GdkWindow* window, cairo_region_t* region) {
  gpointer widget = nullptr;
  gdk_window_get_user_data(window, &widget);
  if (widget == nullptr) return;
  PageLayer* layer = layer_of(GTK_WIDGET(widget));
  if (layer == nullptr || layer->redrawing) return;
  cairo_region_union(layer->stale, region);
  if (!layer->put_elsewhere) return;
  cairo_region_subtract(region, region);
  if (std::exchange(layer->taking_soon, true)) return;
  // As soon as GTK would have painted it.
  g_idle_add_full(GDK_PRIORITY_REDRAW, &take_changes, g_object_ref(widget), g_object_unref);
}

void on_realize(GtkWidget* widget, gpointer) {
  gdk_window_set_invalidate_handler(gtk_widget_get_window(widget), &on_invalidate);
}

gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer) {
  PageLayer* layer = layer_of(widget);
  if (layer == nullptr || layer->taking) return FALSE;  // the web view draws as it would
  take_page(widget, *layer);
  if (cairo_region_is_empty(layer->shown)) return TRUE;
  // After this paint: whatever it hides may go.
  tell_shown(*layer);
  cairo_save(cr);
  gdk_cairo_region(cr, layer->shown);
  cairo_clip(cr);
  cairo_set_source_surface(cr, layer->copy, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return TRUE;
}

}  // namespace

void paint_page_where_it_shows(
    GtkWidget* web_view, std::function<void()> shown,
    std::function<bool(cairo_surface_t* picture, const cairo_region_t* visible)> changed) {
  auto* layer = new PageLayer();
  layer->stale = cairo_region_create();
  layer->shown = cairo_region_create();
  layer->shown_told = std::move(shown);
  layer->changed = std::move(changed);
  g_object_set_data_full(
      G_OBJECT(web_view), kKey, layer, +[](gpointer p) { delete static_cast<PageLayer*>(p); });
  g_signal_connect(web_view, "realize", G_CALLBACK(&on_realize), nullptr);
  if (gtk_widget_get_realized(web_view)) on_realize(web_view, nullptr);
  // Before the web view's own handler, which runs only for the copy.
  g_signal_connect(web_view, "draw", G_CALLBACK(&on_draw), nullptr);
}

}  // namespace zuvan
