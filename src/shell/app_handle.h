// What the native side needs of the shell to reach the page: an application handle through
// which events are emitted to every web view.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace zuvan {

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Sends an event with a compact JSON payload to every web view, from any thread, in the
  // order of the calls. A failed emit is dropped.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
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
