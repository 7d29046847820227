#include "desktop/mpv_video_surface.h"

#include <mpv/render.h>

#include <algorithm>
#include <utility>

#include "engine/engine_api.h"
#include "engine/engine_calls.h"

namespace zuvan {

std::shared_ptr<MpvVideoSurface> MpvVideoSurface::create() {
  return std::shared_ptr<MpvVideoSurface>(new MpvVideoSurface());
}

void MpvVideoSurface::show_in(GtkWidget* area) {
  g_signal_connect(area, "draw", G_CALLBACK(&MpvVideoSurface::on_draw), this);
  g_signal_connect(area, "size-allocate", G_CALLBACK(&MpvVideoSurface::on_size), this);
  {
    std::lock_guard lock(direct_mutex_);
    display_name_ = x11_display_name(gtk_widget_get_display(area));
  }
  GtkAllocation allocation;
  gtk_widget_get_allocation(area, &allocation);
  {
    std::lock_guard lock(mutex_);
    area_ = GTK_WIDGET(g_object_ref(area));
    scale_ = gtk_widget_get_scale_factor(area);
    width_ = allocation.width * scale_;
    height_ = allocation.height * scale_;
    resized_ = true;  // a picture that came before the area is drawn now
  }
  wake_.notify_one();
}

MpvVideoSurface::~MpvVideoSurface() {
  stop();
  if (page_ != nullptr) cairo_surface_destroy(page_);
  if (page_visible_ != nullptr) cairo_region_destroy(page_visible_);
  if (blended_ != nullptr) cairo_surface_destroy(blended_);
  if (area_ != nullptr) g_object_unref(area_);
}

Status MpvVideoSurface::attach(EngineApi& engine) {
  const auto& api = engine.render_api;
  if (api.context_create == nullptr || api.set_update_callback == nullptr ||
      api.update == nullptr || api.render == nullptr || api.get_info == nullptr ||
      api.free == nullptr) {
    return error("the engine library has no render API");
  }
  engine_ = &engine;
  char sw[] = MPV_RENDER_API_TYPE_SW;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, sw},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  auto created =
      engine.with_handle([&](mpv_handle* h) { return api.context_create(&context_, h, params); });
  if (!created) return std::move(created).take_error();
  if (*created < 0) {
    return error("the render context could not be created: " +
                 engine_error_text(engine.mpv_error_string, *created));
  }
  api.set_update_callback(context_, &MpvVideoSurface::on_update, this);
  thread_ = std::thread([this] { render_loop(); });
  // Stopped and freed while the engine still exists, right before it is destroyed.
  engine.before_destroy([self = shared_from_this()] { self->stop(); });
  return engine_command(engine, {"set", "force-window", "yes"});
}

void MpvVideoSurface::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (context_ != nullptr) {
    engine_->render_api.free(context_);
    context_ = nullptr;
  }
}

void MpvVideoSurface::on_update(void* self_ptr) {
  // Called from the engine's threads: only signal.
  auto* self = static_cast<MpvVideoSurface*>(self_ptr);
  {
    std::lock_guard lock(self->mutex_);
    self->update_ = true;
  }
  self->wake_.notify_one();
}

void MpvVideoSurface::on_size(GtkWidget* widget, GdkRectangle* allocation, gpointer self_ptr) {
  auto* self = static_cast<MpvVideoSurface*>(self_ptr);
  {
    std::lock_guard lock(self->mutex_);
    const int scale = gtk_widget_get_scale_factor(widget);
    const int width = allocation->width * scale, height = allocation->height * scale;
    if (width == self->width_ && height == self->height_ && scale == self->scale_) return;
    self->scale_ = scale;
    self->width_ = width;
    self->height_ = height;
    self->resized_ = true;  // a paused picture is drawn again at the new size
  }
  self->place_directly();
  self->wake_.notify_one();
}

void MpvVideoSurface::place_directly() {
  GtkWidget* area = nullptr;
  {
    std::lock_guard lock(mutex_);
    area = area_;
  }
  std::uint32_t window = 0;
  int x = 0, y = 0, width = 0, height = 0;
  GdkWindow* own = area != nullptr ? gtk_widget_get_window(area) : nullptr;
  // The X window that the area is drawn into: its own GDK window or the nearest one above it
  // that has an X window (GTK draws the others into their parent's).
  GdkWindow* native = own;
  while (native != nullptr && !gdk_window_has_native(native))
    native = gdk_window_get_parent(native);
  if (native != nullptr && x11_window_id(native) != 0) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(area, &allocation);
    int own_x = 0, own_y = 0, native_x = 0, native_y = 0;
    gdk_window_get_origin(own, &own_x, &own_y);
    gdk_window_get_origin(native, &native_x, &native_y);
    // A widget without a window of its own is drawn at its allocation within its parent's.
    if (!gtk_widget_get_has_window(area)) {
      own_x += allocation.x;
      own_y += allocation.y;
    }
    const int scale = gtk_widget_get_scale_factor(area);
    window = x11_window_id(native);
    x = (own_x - native_x) * scale;
    y = (own_y - native_y) * scale;
    width = allocation.width * scale;
    height = allocation.height * scale;
  }
  std::lock_guard lock(direct_mutex_);
  direct_window_ = window;
  direct_x_ = x;
  direct_y_ = y;
  direct_width_ = width;
  direct_height_ = height;
}

bool MpvVideoSurface::set_page(cairo_surface_t* picture, const cairo_region_t* visible) {
  if (picture != nullptr) place_directly();
  const bool puts = put_page(picture, visible);
  if (puts) {
    {
      std::lock_guard lock(mutex_);
      put_again_ = true;
    }
    wake_.notify_one();
  }
  return puts;
}

bool MpvVideoSurface::put_page(cairo_surface_t* picture, const cairo_region_t* visible) {
  std::lock_guard lock(direct_mutex_);
  page_known_ = picture != nullptr;
  if (!page_known_) return false;
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  page_width_ = width;
  page_height_ = height;
  if (page_visible_ != nullptr) cairo_region_destroy(page_visible_);
  page_visible_ = cairo_region_copy(visible);
  if (cairo_region_is_empty(page_visible_)) {
    // Frames are put as they are: the page's picture and the buffer of blended frames (two
    // frames' worth of memory) are given back until the page shows something again.
    if (page_ != nullptr) cairo_surface_destroy(std::exchange(page_, nullptr));
    if (blended_ != nullptr) cairo_surface_destroy(std::exchange(blended_, nullptr));
  } else {
    copy_visible_page(picture);
  }
  return last_put_ && width == direct_width_ && height == direct_height_;
}

void MpvVideoSurface::copy_visible_page(cairo_surface_t* picture) {
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  if (page_ == nullptr || cairo_image_surface_get_width(page_) != width ||
      cairo_image_surface_get_height(page_) != height) {
    if (page_ != nullptr) cairo_surface_destroy(page_);
    page_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  }
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(picture, &sx, &sy);
  cairo_surface_set_device_scale(page_, sx, sy);
  // Only the parts that show are ever blended: only they are copied.
  cairo_t* cr = cairo_create(page_);
  gdk_cairo_region(cr, page_visible_);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

bool MpvVideoSurface::put_directly(cairo_surface_t* frame) {
  std::lock_guard lock(direct_mutex_);
  last_put_ = put_with_page(frame);
  return last_put_;
}

bool MpvVideoSurface::put_with_page(cairo_surface_t* frame) {
  if (!page_known_ || direct_window_ == 0) return false;
  if (!std::exchange(direct_tried_, true) && !display_name_.empty()) {
    direct_ = DirectVideoOutput::open(display_name_);
  }
  const int width = cairo_image_surface_get_width(frame);
  const int height = cairo_image_surface_get_height(frame);
  if (!direct_ || width != direct_width_ || height != direct_height_ || width != page_width_ ||
      height != page_height_) {
    return false;
  }
  if (direct_window_ != checked_window_) {
    checked_window_ = direct_window_;
    window_takes_frames_ = direct_->window_takes_frames(direct_window_);
  }
  if (!window_takes_frames_) return false;
  if (cairo_region_is_empty(page_visible_)) {
    return direct_->put(direct_window_, frame, direct_x_, direct_y_);
  }
  // The window's paint: the frame as it is, then the page's visible parts over it.
  if (blended_ == nullptr || cairo_image_surface_get_width(blended_) != width ||
      cairo_image_surface_get_height(blended_) != height) {
    if (blended_ != nullptr) cairo_surface_destroy(blended_);
    blended_ = direct_->new_buffer(width, height);
    if (blended_ == nullptr) return false;
  }
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(frame, &sx, &sy);
  cairo_surface_set_device_scale(blended_, sx, sy);
  cairo_t* cr = cairo_create(blended_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, frame, 0, 0);
  cairo_paint(cr);
  gdk_cairo_region(cr, page_visible_);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, page_, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return direct_->put(direct_window_, blended_, direct_x_, direct_y_);
}

std::size_t MpvVideoSurface::buffers_in_own_memory() {
  std::size_t count = 0;
  {
    std::lock_guard lock(direct_mutex_);
    if (page_ != nullptr) ++count;
  }
  return count + queue_.buffers_in_own_memory();
}

std::optional<MpvVideoSurface::Wake> MpvVideoSurface::wait_for_wake() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return stopping_ || update_ || resized_ || put_again_; });
  if (stopping_) return std::nullopt;
  update_ = false;
  return Wake{std::exchange(put_again_, false),
              std::exchange(resized_, false),
              width_,
              height_,
              scale_,
              area_};
}

bool MpvVideoSurface::redraw() {
  mpv_render_frame_info info{};
  const mpv_render_param asked{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
  return engine_->render_api.get_info(context_, asked) >= 0 &&
         (info.flags & MPV_RENDER_FRAME_INFO_REDRAW) != 0;
}

bool MpvVideoSurface::in_a_run(std::chrono::steady_clock::time_point now) {
  using namespace std::chrono_literals;
  // The picture stood still when no frame came for twice the time between the frames of the
  // run before, and for at least kStill: in a run the engine hands each frame over at most one
  // frame's time after the last, and a frame that comes late after a stall of the engine is
  // past its time anyway.
  constexpr auto kStill = 150ms;
  const bool first = last_frame_at_ == std::chrono::steady_clock::time_point();
  const auto since = now - last_frame_at_;
  const bool run =
      !first && since <= std::max<std::chrono::steady_clock::duration>(kStill, 2 * frame_interval_);
  if (run) frame_interval_ = since;
  last_frame_at_ = now;
  return run;
}

cairo_surface_t* MpvVideoSurface::render_frame(const Wake& wake, bool on_time) {
  cairo_surface_t* back = queue_.take_buffer(wake.width, wake.height, direct_.get());
  int size[2] = {wake.width, wake.height};
  char format[] = "bgr0";
  std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(back));
  // The engine hands a frame over a little before its time: the render waits for that time
  // (the engine's own pacing), so that each frame of a run reaches the queue when it is due,
  // however late this thread woke.
  int block = on_time ? 1 : 0;
  cairo_surface_flush(back);
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_SW_SIZE, size},
      {MPV_RENDER_PARAM_SW_FORMAT, format},
      {MPV_RENDER_PARAM_SW_STRIDE, &stride},
      {MPV_RENDER_PARAM_SW_POINTER, cairo_image_surface_get_data(back)},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  const bool rendered = engine_->render_api.render(context_, params) >= 0;
  cairo_surface_mark_dirty(back);
  cairo_surface_set_device_scale(back, wake.scale, wake.scale);
  if (rendered) return back;
  queue_.give_back(back);
  return nullptr;
}

void MpvVideoSurface::render_loop() {
  bool waiting = true;  // new_picture_ waits for a picture
  bool first = true;    // no frame rendered yet
  while (const auto wake = wait_for_wake()) {
    const std::uint64_t flags = engine_->render_api.update(context_);
    const bool new_frame = (flags & MPV_RENDER_UPDATE_FRAME) != 0;
    if (new_frame && waiting && new_picture_) waiting = !new_picture_();
    if (wake->again && !new_frame && !wake->resized) put_again(wake->area);
    if (!new_frame && !wake->resized) continue;
    // Without an allocated area the picture waits: the area's first size draws it.
    if (wake->area == nullptr || wake->width <= 1 || wake->height <= 1) continue;

    // The first picture, and the first after the picture stood still unless the owner holds it
    // to its time, are shown at once; the engine's redraws of the picture it shows (a pause, a
    // new size) have no time of their own.
    bool on_time = false;
    if (new_frame && !redraw() && !first) {
      on_time = in_a_run(std::chrono::steady_clock::now()) || (early_frame_ && !early_frame_());
    }
    cairo_surface_t* frame = render_frame(*wake, on_time);
    if (frame == nullptr) continue;
    if (!first && put_directly(frame)) {
      queue_.put_directly(frame);
      continue;
    }
    queue_.push(frame);
    first = false;
    queue_paint(wake->area);
  }
}

void MpvVideoSurface::put_again(GtkWidget* area) {
  cairo_surface_t* last = queue_.last_painted();
  const bool put = last != nullptr && put_directly(last);
  if (last != nullptr) cairo_surface_destroy(last);
  // The page's change was left to this put: where it could not be made, the window paints it.
  if (!put && area != nullptr) queue_paint(area);
}

void MpvVideoSurface::queue_paint(GtkWidget* area) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer area) -> gboolean {
        gtk_widget_queue_draw(GTK_WIDGET(area));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(area), g_object_unref);
}

gboolean MpvVideoSurface::on_draw(GtkWidget* widget, cairo_t* cr, gpointer self_ptr) {
  auto* self = static_cast<MpvVideoSurface*>(self_ptr);
  bool painted = false;
  // Whether frames wait for the next paints.
  const bool more = self->queue_.paint_next([&](cairo_surface_t* front) {
    // The frame is the area's size: it is copied as it is, once. Black shows only where there
    // is no frame yet or the frame is smaller than the area just after a resize.
    bool covered = false;
    if (front != nullptr) {
      double sx = 1, sy = 1;
      cairo_surface_get_device_scale(front, &sx, &sy);
      covered =
          cairo_image_surface_get_width(front) / sx >= gtk_widget_get_allocated_width(widget) &&
          cairo_image_surface_get_height(front) / sy >= gtk_widget_get_allocated_height(widget);
    }
    if (!covered) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_paint(cr);
    }
    if (front != nullptr) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr, front, 0, 0);
      cairo_paint(cr);
      painted = covered;
    }
  });
  if (painted && self->first_drawn_) std::exchange(self->first_drawn_, nullptr)();
  // The next frame at the next paint, one frame clock's turn later.
  if (more) gtk_widget_queue_draw(widget);
  return TRUE;
}

}  // namespace zuvan
