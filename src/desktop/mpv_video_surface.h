// The window's video surface: the engine renders each new frame once, in software (render API,
// "bgr0"), at the drawing area's size in device pixels, on a thread of its own into a buffer,
// and the drawing area paints that buffer as it is under the transparent web view. The GTK
// main thread never calls the engine. The surface may be attached to the engine before its
// drawing area exists, so that the engine starts while the window is being built.
//
// The render of each frame waits for its display time, which the engine hands over with it
// (the engine gives frames a little ahead), so that frames are ready when due and the picture
// keeps time with the sound: without that wait, each frame went out as soon as this thread
// woke, as early as the engine gave it or as late as a busy machine let the thread run, and
// two frames that reached the screen together showed only the second.
// Rendered frames wait in a short queue, and each paint of the area takes the oldest: when the
// GTK main thread comes late (a busy machine), the frames it missed are shown one after the
// other at its next paints instead of being replaced, unseen, by the newest. Past kQueued
// frames the oldest is dropped, so the picture is never more than that behind.
#pragma once

#include <gtk/gtk.h>
#include <mpv/render.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/video_surface.h"

namespace zuvan {

class MpvVideoSurface final : public VideoSurface,
                              public std::enable_shared_from_this<MpvVideoSurface> {
 public:
  static std::shared_ptr<MpvVideoSurface> create();
  ~MpvVideoSurface() override;

  // Paints into `area`, the drawing area under the web view. Once, on the UI thread.
  void show_in(GtkWidget* area);

  // Called on the render thread for each new picture of the engine until it answers true
  // (the picture it waited for has come); set before attach(). The window is shown then, and
  // the picture is drawn as soon as the area has a size.
  void on_new_picture(std::function<bool()> handler) { new_picture_ = std::move(handler); }

  // Called once on the UI thread after the area has painted an engine picture for the first
  // time (it paints only while the window is shown).
  void on_first_drawn(std::function<void()> handler) { first_drawn_ = std::move(handler); }

  // Creates the render context (right after the engine's initialisation), starts the render
  // thread, then lets the engine open its window ("force-window"). The context is freed, and
  // the thread stopped, just before the engine is destroyed.
  Status attach(EngineApi& engine) override;

  // Frames rendered so far, and of them those painted and those dropped unpainted (for tests
  // and measurements).
  std::uint64_t frames() const { return frames_.load(); }
  std::uint64_t frames_painted() const { return painted_.load(); }
  std::uint64_t frames_dropped() const { return dropped_.load(); }

 private:
  MpvVideoSurface() = default;

  void render_loop();
  void stop();
  static void on_update(void* self);
  static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self);
  static void on_size(GtkWidget*, GdkRectangle* allocation, gpointer self);

  GtkWidget* area_ = nullptr;  // set once by show_in, under mutex_
  std::function<bool()> new_picture_;
  std::function<void()> first_drawn_;  // UI thread only
  const EngineApi* engine_ = nullptr;
  mpv_render_context* context_ = nullptr;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool update_ = false;
  bool resized_ = false;
  bool stopping_ = false;
  int width_ = 0, height_ = 0, scale_ = 1;  // the area's size in device pixels

  // Rendered frames that wait for the area's paints; more are dropped, the oldest first.
  static constexpr std::size_t kQueued = 2;

  // A buffer for the next frame, `width` x `height`: a spare one when there is one.
  cairo_surface_t* take_buffer(int width, int height);

  std::mutex frame_mutex_;
  cairo_surface_t* front_ = nullptr;     // the frame painted last, painted again on redraws
  std::deque<cairo_surface_t*> queued_;  // rendered, not painted yet, oldest first
  std::vector<cairo_surface_t*> spare_;  // buffers of painted or dropped frames
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<std::uint64_t> painted_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace zuvan
