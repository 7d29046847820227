// What the native side needs of the shell: emitting events to the page, running work on the
// UI thread, the main window, and ending the program. The GTK shell and the headless shell
// implement it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/thread_owner.h"
#include "shell/managed_states.h"
#include "shell/window.h"

namespace zuvan {

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Sends an event with a compact JSON payload to every web view, from any thread; events
  // keep the order of the calls. A failed emit is dropped.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
  // Runs `work` on the UI thread, after what was queued before it.
  virtual void run_on_ui_thread(std::function<void()> work) = 0;
  // The window with this label ("main"), or none.
  virtual std::shared_ptr<Window> find_window(std::string_view label) = 0;
  // Asks the event loop to end the program with this exit code.
  virtual void exit(int code) = 0;
  // The states registered for the commands.
  virtual ManagedStates& states() = 0;
  // The shell's own threads (the quit, the reveal fallback, the signal watcher, ...): joined
  // at the program's end, after the player's and the editor's.
  virtual ThreadOwner& threads() = 0;
};

// A cell that is set once and read by any thread; empty until then.
class AppCell {
 public:
  // Keeps the first handle it is given; later calls change nothing.
  void set(std::shared_ptr<AppHandle> handle) {
    std::lock_guard lock(mutex_);
    if (!handle_) handle_ = std::move(handle);
  }
  std::shared_ptr<AppHandle> get() const {
    std::lock_guard lock(mutex_);
    return handle_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<AppHandle> handle_;
};

}  // namespace zuvan
