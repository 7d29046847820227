// The window's video surface: the engine renders each frame in software (render API, "bgr0")
// on a thread of its own into a buffer, and the drawing area paints that buffer under the
// transparent web view. The GTK main thread never calls the engine.
#pragma once

#include <gtk/gtk.h>
#include <mpv/render.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/video_surface.h"

namespace zuvan {

class MpvVideoSurface final : public VideoSurface,
                              public std::enable_shared_from_this<MpvVideoSurface> {
 public:
  // `area` is the drawing area under the web view; created on the UI thread.
  static std::shared_ptr<MpvVideoSurface> create(GtkWidget* area);
  ~MpvVideoSurface() override;

  // Creates the render context (right after the engine's initialisation), starts the render
  // thread, then lets the engine open its window ("force-window"). The context is freed, and
  // the thread stopped, just before the engine is destroyed.
  Status attach(EngineApi& engine) override;

  // Frames rendered so far (for tests and measurements).
  std::uint64_t frames() const { return frames_.load(); }

 private:
  explicit MpvVideoSurface(GtkWidget* area) : area_(area) {}

  void render_loop();
  void stop();
  static void on_update(void* self);
  static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self);
  static void on_size(GtkWidget*, GdkRectangle* allocation, gpointer self);

  GtkWidget* area_;
  const EngineApi* engine_ = nullptr;
  mpv_render_context* context_ = nullptr;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool update_ = false;
  bool resized_ = false;
  bool stopping_ = false;
  int width_ = 0, height_ = 0, scale_ = 1;  // the area's size in device pixels

  std::mutex frame_mutex_;
  cairo_surface_t* front_ = nullptr;  // the last rendered frame, painted by the draw handler
  std::atomic<std::uint64_t> frames_{0};
};

}  // namespace zuvan
