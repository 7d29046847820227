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
// two frames that reached the screen together showed only the second. A frame that comes after
// the picture stood still (the first, one after a pause or a seek) does not wait: the engine
// hands it over up to its timing offset (50 ms) before its time, and the picture before it has
// shown longer than its own time already, so it goes to the screen at once and Space while
// paused moves the picture as soon as the engine has the next frame. The owner may hold such a
// frame to its time as well (on_early_frame): a jump that the player sends just ahead of a
// picture it must not show could come after that picture drawn early.
// Rendered frames wait in a short queue (desktop/frame_queue.h, which owns the frames' buffers),
// and each paint of the area takes the oldest: when the GTK main thread comes late (a busy
// machine), the frames it missed are shown one after the other at its next paints instead of
// being replaced, unseen, by the newest. Past kQueued frames the oldest is dropped, so the
// picture is never more than that behind.
// Once the page over the area has been drawn (set_page), the render thread puts each frame on
// the X display itself (desktop/direct_video_output.h) when it is due, with the page's visible
// parts blended over it as the window's paint blends them: the picture keeps time however late
// the GTK main thread comes, which paints the area only when GTK redraws it for other reasons
// (the page changed, an expose).
#pragma once

#include <gtk/gtk.h>
#include <mpv/render.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/direct_video_output.h"
#include "desktop/frame_queue.h"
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

  // Called on the render thread for a frame that comes after the picture stood still: whether
  // it may go to the screen at once, before its time (else it waits for it as the frames of a
  // run do). Set before attach(); without it, it may.
  void on_early_frame(std::function<bool()> handler) { early_frame_ = std::move(handler); }

  // Called once on the UI thread after the area has painted an engine picture for the first
  // time (it paints only while the window is shown).
  void on_first_drawn(std::function<void()> handler) { first_drawn_ = std::move(handler); }

  // Creates the render context (right after the engine's initialisation), starts the render
  // thread, then lets the engine open its window ("force-window"). The context is freed, and
  // the thread stopped, just before the engine is destroyed.
  Status attach(EngineApi& engine) override;

  // The page over the area as the window paints it: its picture (ARGB, the area's size in
  // device pixels) and the parts that show (the area's coordinates); null while something
  // else covers the area. On the UI thread, after each change of the page; once it returns,
  // every frame put on the display has this page over it, and none put before is still on
  // its way. The last frame is put again with it. Answers whether frames are put on the
  // display that way (else the window's paints must show the page). Until the first call
  // frames are painted by the window only.
  bool set_page(cairo_surface_t* picture, const cairo_region_t* visible);

  // Frames rendered so far, and of them those painted (by the window or put on the display
  // directly) and those dropped unpainted (for tests and measurements).
  std::uint64_t frames() const { return queue_.frames(); }
  std::uint64_t frames_painted() const { return queue_.painted(); }
  std::uint64_t frames_dropped() const { return queue_.dropped(); }
  // Buffers of the area's size held in the process's own memory, not shared with the display
  // (for tests and measurements): frames, and the page's picture while the page shows
  // something. Once frames are put directly, none but a frame on its way and that picture.
  std::size_t buffers_in_own_memory();

 private:
  MpvVideoSurface() = default;

  // What the render thread was woken for, with the area as it was then.
  struct Wake {
    bool again = false;    // the last frame is put again, with a new page
    bool resized = false;  // the area has a new size (or was just shown)
    int width = 0, height = 0, scale = 1;
    GtkWidget* area = nullptr;
  };

  void render_loop();
  // Waits until the engine has a new picture, the area has a new size or the page a new
  // picture; none once the surface stops.
  std::optional<Wake> wait_for_wake();
  // Renders the engine's picture into a buffer of the area's size, waiting for its display time
  // when `on_time`; null when the render failed.
  cairo_surface_t* render_frame(const Wake& wake, bool on_time);
  // For a new frame of the engine (render thread): whether it comes in a run of frames, so that
  // it waits for its time, rather than after the picture stood still.
  bool in_a_run(std::chrono::steady_clock::time_point now);
  // Whether the engine's next frame draws the picture it shows again (render thread).
  bool redraw();
  void stop();
  static void on_update(void* self);
  static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self);
  static void on_size(GtkWidget*, GdkRectangle* allocation, gpointer self);

  GtkWidget* area_ = nullptr;  // set once by show_in, under mutex_
  std::function<bool()> new_picture_;
  std::function<bool()> early_frame_;
  std::function<void()> first_drawn_;  // UI thread only
  const EngineApi* engine_ = nullptr;
  mpv_render_context* context_ = nullptr;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool update_ = false;
  bool put_again_ = false;  // the last frame is put again, with a new page
  bool resized_ = false;
  bool stopping_ = false;
  int width_ = 0, height_ = 0, scale_ = 1;  // the area's size in device pixels

  // Puts `frame` on the display with the page over it; whether it did.
  bool put_directly(cairo_surface_t* frame);
  bool put_with_page(cairo_surface_t* frame);  // under direct_mutex_
  // Takes the page in (under direct_mutex_); whether frames are put with it.
  bool put_page(cairo_surface_t* picture, const cairo_region_t* visible);
  // Copies the parts of `picture` that page_visible_ names into page_ (under direct_mutex_).
  void copy_visible_page(cairo_surface_t* picture);
  // Puts the last frame again, with the page as it is now (render thread).
  void put_again(GtkWidget* area);
  // Has the window paint the area (any thread).
  static void queue_paint(GtkWidget* area);
  // Where the area lies in its X window, for frames put directly (on the UI thread).
  void place_directly();

  // Frames put on the display by the render thread, past the window's paints. The render
  // thread holds direct_mutex_ while it puts one, so that set_page returns only once no put
  // with the page before is under way: the window's paint of the new page lands after it.
  std::mutex direct_mutex_;
  std::string display_name_;                   // the X display of GDK; empty where not X11
  std::shared_ptr<DirectVideoOutput> direct_;  // opened by the render thread when first used
  bool direct_tried_ = false;
  bool page_known_ = false;               // page_ is the page over the area
  bool last_put_ = false;                 // the last frame was put on the display directly
  int page_width_ = 0, page_height_ = 0;  // the page's size in device pixels
  // The page's picture where page_visible_ says; null where nothing of it shows.
  cairo_surface_t* page_ = nullptr;
  cairo_region_t* page_visible_ = nullptr;  // where the page shows, in the area's coordinates
  cairo_surface_t* blended_ = nullptr;  // a frame with the page over it, shared with the display
  std::uint32_t checked_window_ = 0;    // the window last asked whether it takes the frames
  bool window_takes_frames_ = false;
  std::uint32_t direct_window_ = 0;
  int direct_x_ = 0, direct_y_ = 0, direct_width_ = 0, direct_height_ = 0;  // device pixels

  // The engine's frames as the render thread received them: when the last came, and the time
  // between the last two of a run (render thread only).
  std::chrono::steady_clock::time_point last_frame_at_;
  std::chrono::steady_clock::duration frame_interval_{};

  FrameQueue queue_;
};

}  // namespace zuvan
