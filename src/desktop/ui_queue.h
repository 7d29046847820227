// Work for the UI thread's main loop (GLib's default context), run in the order it was posted
// from any thread: the page's events and answers keep their order. A piece of work that
// throws is logged and the next one runs.
#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>

namespace zuvan {

class UiQueue {
 public:
  UiQueue() = default;
  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;

  // From any thread; the queue must outlive the main loop's next turns.
  void post(std::function<void()> work);

 private:
  static gboolean drain(gpointer self);

  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool drain_scheduled_ = false;
};

}  // namespace zuvan
