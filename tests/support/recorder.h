// Records the events a headless shell emits, for tests to wait on and inspect.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_reader.h"
#include "headless/headless_shell.h"
#include "support/waits.h"

namespace zuvan::testing {

struct RecordedEvent {
  std::string name;
  std::string payload;  // compact JSON
  std::chrono::steady_clock::time_point at;

  json::Value value() const {
    auto v = json::parse(payload);
    return v.ok() ? std::move(v).value() : json::Value();
  }
};

class EventRecorder {
 public:
  HeadlessApp::Sink sink() {
    return [this](std::string_view name, const std::string& payload) {
      if (hook_) hook_(name, payload);
      {
        std::lock_guard lock(mutex_);
        events_.push_back({std::string(name), payload, std::chrono::steady_clock::now()});
      }
      cv_.notify_all();
    };
  }

  // Runs `hook` on the emitting thread with every event, before it is recorded. Set it
  // before the first event.
  void set_hook(std::function<void(std::string_view, const std::string&)> hook) {
    hook_ = std::move(hook);
  }

  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  std::vector<RecordedEvent> named(const std::string& name) const {
    std::vector<RecordedEvent> out;
    for (auto& e : events()) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }

  // Waits for the first event named `name` that `match` accepts (any, without one), among
  // those recorded since the last clear(); gives up after `limit`, a bound for a stuck test.
  std::optional<RecordedEvent> wait_for(const std::string& name,
                                        std::function<bool(const RecordedEvent&)> match = nullptr,
                                        std::chrono::milliseconds limit = kStuckLimit) {
    std::unique_lock lock(mutex_);
    std::optional<RecordedEvent> found;
    cv_.wait_for(lock, limit, [&] {
      for (const auto& e : events_) {
        if (e.name == name && (!match || match(e))) {
          found = e;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<RecordedEvent> events_;
  std::function<void(std::string_view, const std::string&)> hook_;
};

}  // namespace zuvan::testing
