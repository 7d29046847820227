// A count of changes that threads wait on, for a state that several locks guard (or none): whoever
// changes what a waiter looks at calls notify after the change, and a waiter reads the count
// before it looks, then waits for the count to move on, so that no change between its look and
// its wait goes unseen.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>

namespace zuvan {

class ChangeSignal {
 public:
  using Clock = std::chrono::steady_clock;

  void notify();
  std::uint64_t count() const;

  // Waits until the count is no longer `seen`, `deadline` passes (none: no time limit) or `stop`
  // is asked for: true on a change.
  bool wait_past(std::uint64_t seen, std::optional<Clock::time_point> deadline,
                 const std::stop_token& stop);

 private:
  // Held only inside these calls, never with another lock: it has no rank.
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::uint64_t count_ = 0;
};

}  // namespace zuvan
