#include "desktop/ui_queue.h"

#include <utility>

#include "core/caught.h"

namespace zuvan {

namespace {

// Pieces of work run in one turn of the main loop, so that drawing and input are not starved
// by a flood of events.
constexpr int kBatch = 64;

}  // namespace

void UiQueue::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(work));
  if (!drain_scheduled_) {
    drain_scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &UiQueue::drain, this, nullptr);
  }
}

gboolean UiQueue::drain(gpointer self_ptr) {
  auto* self = static_cast<UiQueue*>(self_ptr);
  for (int i = 0; i < kBatch; ++i) {
    std::function<void()> work;
    {
      std::lock_guard lock(self->mutex_);
      if (self->queue_.empty()) {
        self->drain_scheduled_ = false;
        return G_SOURCE_REMOVE;
      }
      work = std::move(self->queue_.front());
      self->queue_.pop_front();
    }
    // One failing piece of work must not stop the main loop.
    try {
      work();
    } catch (...) {
      log_caught("a piece of the UI thread's work failed");
    }
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace zuvan
