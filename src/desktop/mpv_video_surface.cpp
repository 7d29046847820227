#include "desktop/mpv_video_surface.h"

#include <mpv/render.h>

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
  if (front_ != nullptr) cairo_surface_destroy(front_);
  for (cairo_surface_t* frame : queued_)
    cairo_surface_destroy(frame);
  for (cairo_surface_t* buffer : spare_)
    cairo_surface_destroy(buffer);
  if (area_ != nullptr) g_object_unref(area_);
}

Status MpvVideoSurface::attach(EngineApi& engine) {
  const auto& api = engine.render_api;
  if (api.context_create == nullptr || api.set_update_callback == nullptr ||
      api.update == nullptr || api.render == nullptr || api.free == nullptr) {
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
  self->wake_.notify_one();
}

cairo_surface_t* MpvVideoSurface::take_buffer(int width, int height) {
  cairo_surface_t* buffer = nullptr;
  {
    std::lock_guard lock(frame_mutex_);
    if (!spare_.empty()) {
      buffer = spare_.back();
      spare_.pop_back();
    }
  }
  if (buffer != nullptr && cairo_image_surface_get_width(buffer) == width &&
      cairo_image_surface_get_height(buffer) == height) {
    return buffer;
  }
  if (buffer != nullptr) cairo_surface_destroy(buffer);
  return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
}

void MpvVideoSurface::render_loop() {
  bool waiting = true;  // new_picture_ waits for a picture
  bool first = true;    // no frame rendered yet
  while (true) {
    int width = 0, height = 0, scale = 1;
    bool resized = false;
    GtkWidget* area = nullptr;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || update_ || resized_; });
      if (stopping_) break;
      update_ = false;
      resized = std::exchange(resized_, false);
      width = width_;
      height = height_;
      scale = scale_;
      area = area_;
    }
    const std::uint64_t flags = engine_->render_api.update(context_);
    const bool new_frame = (flags & MPV_RENDER_UPDATE_FRAME) != 0;
    if (new_frame && waiting && new_picture_) waiting = !new_picture_();
    if (!new_frame && !resized) continue;
    // Without an allocated area the picture waits: the area's first size draws it.
    if (area == nullptr || width <= 1 || height <= 1) continue;

    cairo_surface_t* back = take_buffer(width, height);
    int size[2] = {width, height};
    char format[] = "bgr0";
    std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(back));
    // The engine hands a frame over a little before its time: the render waits for that time
    // (the engine's own pacing), so that each frame reaches the queue when it is due, however
    // late this thread woke. The first picture is shown at once.
    int block = first ? 0 : 1;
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
    cairo_surface_set_device_scale(back, scale, scale);
    {
      std::lock_guard lock(frame_mutex_);
      if (!rendered) {
        spare_.push_back(back);
        continue;
      }
      frames_.fetch_add(1);
      // Frames of the size before a resize go: the new size shows at the next paint.
      while (!queued_.empty() && (cairo_image_surface_get_width(queued_.front()) != width ||
                                  cairo_image_surface_get_height(queued_.front()) != height)) {
        spare_.push_back(queued_.front());
        queued_.pop_front();
        dropped_.fetch_add(1);
      }
      queued_.push_back(back);
      first = false;
      if (queued_.size() > kQueued) {
        spare_.push_back(queued_.front());
        queued_.pop_front();
        dropped_.fetch_add(1);
      }
    }
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer area) -> gboolean {
          gtk_widget_queue_draw(GTK_WIDGET(area));
          return G_SOURCE_REMOVE;
        },
        g_object_ref(area), g_object_unref);
  }
}

gboolean MpvVideoSurface::on_draw(GtkWidget* widget, cairo_t* cr, gpointer self_ptr) {
  auto* self = static_cast<MpvVideoSurface*>(self_ptr);
  bool painted = false;
  bool more = false;  // frames wait for the next paints
  {
    std::lock_guard lock(self->frame_mutex_);
    if (!self->queued_.empty()) {
      if (self->front_ != nullptr) self->spare_.push_back(self->front_);
      self->front_ = self->queued_.front();
      self->queued_.pop_front();
      more = !self->queued_.empty();
      self->painted_.fetch_add(1);
    }
    // The frame is the area's size: it is copied as it is, once. Black shows only where there
    // is no frame yet or the frame is smaller than the area just after a resize.
    bool covered = false;
    if (self->front_ != nullptr) {
      double sx = 1, sy = 1;
      cairo_surface_get_device_scale(self->front_, &sx, &sy);
      covered = cairo_image_surface_get_width(self->front_) / sx >=
                    gtk_widget_get_allocated_width(widget) &&
                cairo_image_surface_get_height(self->front_) / sy >=
                    gtk_widget_get_allocated_height(widget);
    }
    if (!covered) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_paint(cr);
    }
    if (self->front_ != nullptr) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr, self->front_, 0, 0);
      cairo_paint(cr);
      painted = covered;
    }
  }
  if (painted && self->first_drawn_) std::exchange(self->first_drawn_, nullptr)();
  // The next frame at the next paint, one frame clock's turn later.
  if (more) gtk_widget_queue_draw(widget);
  return TRUE;
}

}  // namespace zuvan
