#include "desktop/frame_queue.h"

#include <algorithm>

#include "desktop/direct_video_output.h"

namespace zuvan {

FrameQueue::~FrameQueue() {
  if (front_ != nullptr) cairo_surface_destroy(front_);
  for (cairo_surface_t* frame : queued_)
    cairo_surface_destroy(frame);
  for (cairo_surface_t* buffer : spare_)
    cairo_surface_destroy(buffer);
}

cairo_surface_t* FrameQueue::take_buffer(int width, int height, DirectVideoOutput* shared) {
  // Once frames may be put directly, buffers are made in memory shared with the display.
  const auto fits = [&](cairo_surface_t* buffer) {
    return cairo_image_surface_get_width(buffer) == width &&
           cairo_image_surface_get_height(buffer) == height &&
           DirectVideoOutput::is_shared(buffer) == (shared != nullptr);
  };
  cairo_surface_t* buffer = nullptr;
  std::vector<cairo_surface_t*> unfit;
  {
    std::lock_guard lock(mutex_);
    // Spares of another size or kind are never used again: all of them go now, not only the
    // one on top (those left under the spares in use were held for as long as the surface).
    const auto kept = std::stable_partition(spare_.begin(), spare_.end(), fits);
    unfit.assign(kept, spare_.end());
    spare_.erase(kept, spare_.end());
    if (!spare_.empty()) {
      buffer = spare_.back();
      spare_.pop_back();
    }
  }
  for (cairo_surface_t* old : unfit)
    cairo_surface_destroy(old);
  if (buffer != nullptr) return buffer;
  if (shared != nullptr) {
    if (cairo_surface_t* made = shared->new_buffer(width, height)) return made;
  }
  return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
}

void FrameQueue::give_back(cairo_surface_t* buffer) {
  std::lock_guard lock(mutex_);
  spare_.push_back(buffer);
}

void FrameQueue::drop_oldest() {
  spare_.push_back(queued_.front());
  queued_.pop_front();
  dropped_.fetch_add(1);
}

void FrameQueue::push(cairo_surface_t* frame) {
  const int width = cairo_image_surface_get_width(frame);
  const int height = cairo_image_surface_get_height(frame);
  std::lock_guard lock(mutex_);
  frames_.fetch_add(1);
  // Frames of the size before a resize go: the new size shows at the next paint.
  while (!queued_.empty() && (cairo_image_surface_get_width(queued_.front()) != width ||
                              cairo_image_surface_get_height(queued_.front()) != height)) {
    drop_oldest();
  }
  queued_.push_back(frame);
  if (queued_.size() > kQueued) drop_oldest();
}

void FrameQueue::put_directly(cairo_surface_t* frame) {
  std::vector<cairo_surface_t*> unneeded;
  {
    std::lock_guard lock(mutex_);
    frames_.fetch_add(1);
    painted_.fetch_add(1);
    // Frames still waiting for the window's paints are older than this one, already shown.
    while (!queued_.empty())
      drop_oldest();
    // The window paints this one when GTK draws the area again for other reasons.
    if (front_ != nullptr) spare_.push_back(front_);
    front_ = frame;
    // Frames put directly need one buffer besides the one shown: the spares that frames
    // waiting for the window's paints needed go.
    while (spare_.size() > 1) {
      unneeded.push_back(spare_.back());
      spare_.pop_back();
    }
  }
  for (cairo_surface_t* buffer : unneeded)
    cairo_surface_destroy(buffer);
}

bool FrameQueue::paint_next(const std::function<void(cairo_surface_t* frame)>& draw) {
  std::lock_guard lock(mutex_);
  if (!queued_.empty()) {
    if (front_ != nullptr) spare_.push_back(front_);
    front_ = queued_.front();
    queued_.pop_front();
    painted_.fetch_add(1);
  }
  draw(front_);
  return !queued_.empty();
}

cairo_surface_t* FrameQueue::last_painted() {
  std::lock_guard lock(mutex_);
  return front_ != nullptr && queued_.empty() ? cairo_surface_reference(front_) : nullptr;
}

std::size_t FrameQueue::buffers_in_own_memory() {
  std::size_t count = 0;
  const auto own = [&](cairo_surface_t* buffer) {
    if (buffer != nullptr && !DirectVideoOutput::is_shared(buffer)) ++count;
  };
  std::lock_guard lock(mutex_);
  own(front_);
  for (cairo_surface_t* buffer : queued_)
    own(buffer);
  for (cairo_surface_t* buffer : spare_)
    own(buffer);
  return count;
}

}  // namespace zuvan
