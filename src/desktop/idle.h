// Work for the UI thread's main loop once it is idle, after the paint under way has reached
// the window.
#pragma once

#include <glib.h>

#include <functional>
#include <utility>

namespace zuvan {

inline void run_when_idle(std::function<void()> work) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer f) -> gboolean {
        (*static_cast<std::function<void()>*>(f))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      +[](gpointer f) { delete static_cast<std::function<void()>*>(f); });
}

}  // namespace zuvan
