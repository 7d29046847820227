/*
 * Counts changes under one mutex; waiters compare the count against a value they read before
 * looking.
 */
#include "core/change_signal.h"

namespace zuvan {

void ChangeSignal::notify() {
  {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  changed_.notify_all();
}

std::uint64_t ChangeSignal::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

bool ChangeSignal::wait_past(std::uint64_t seen, std::optional<Clock::time_point> deadline,
                             const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  const auto moved = [&] { return count_ != seen; };
  // The stop-token waits return the predicate's value, so a stop or timeout reads false unless the
  // count moved meanwhile.
  if (!deadline) return changed_.wait(lock, stop, moved);
  return changed_.wait_until(lock, stop, *deadline, moved);
}

}  // namespace zuvan
