// The video surface's frames and the buffers they are rendered into (desktop/mpv_video_surface.h):
// the frame the window painted last, the rendered frames that wait for the window's paints
// (oldest first, at most kQueued: more are dropped, the oldest first), and spare buffers for the
// next frames, with the counts of frames rendered, painted and dropped. The render thread hands
// frames in, the window's paints take them out; one lock guards them all.
#pragma once

#include <cairo.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace zuvan {

class DirectVideoOutput;

class FrameQueue {
 public:
  // Rendered frames that wait for the window's paints; more are dropped, the oldest first.
  static constexpr std::size_t kQueued = 2;

  FrameQueue() = default;
  FrameQueue(const FrameQueue&) = delete;
  FrameQueue& operator=(const FrameQueue&) = delete;
  ~FrameQueue();

  // A buffer for the next frame, `width` x `height`: a spare one when one fits, else a new one,
  // made in memory shared with the display by `shared` where it is given (and can).
  cairo_surface_t* take_buffer(int width, int height, DirectVideoOutput* shared);
  // A buffer that holds no frame (its render failed) goes back to the spares.
  void give_back(cairo_surface_t* buffer);

  // A rendered frame waits for the window's paints; frames of another size that wait go.
  void push(cairo_surface_t* frame);
  // A rendered frame was put on the display directly, past the window's paints: it is the one
  // the window paints when GTK draws the area again, and the frames that wait, older than it,
  // go unpainted.
  void put_directly(cairo_surface_t* frame);

  // One paint of the window: the oldest frame that waits, when one does, becomes the one
  // painted; `draw` draws the frame painted (null before the first) while no frame can change.
  // Whether frames still wait for the next paints.
  bool paint_next(const std::function<void(cairo_surface_t* frame)>& draw);
  // The frame painted last, for putting it again, when no frame waits for the window's paints;
  // else null. The caller releases the reference.
  cairo_surface_t* last_painted();

  // Buffers held in the process's own memory, not shared with the display.
  std::size_t buffers_in_own_memory();

  std::uint64_t frames() const { return frames_.load(); }
  std::uint64_t painted() const { return painted_.load(); }
  std::uint64_t dropped() const { return dropped_.load(); }

 private:
  // The oldest frame that waits goes to the spares unpainted (under mutex_).
  void drop_oldest();

  std::mutex mutex_;
  cairo_surface_t* front_ = nullptr;     // the frame painted last, painted again on redraws
  std::deque<cairo_surface_t*> queued_;  // rendered, not painted yet, oldest first
  std::vector<cairo_surface_t*> spare_;  // buffers of painted or dropped frames
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<std::uint64_t> painted_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace zuvan
