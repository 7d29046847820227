/*
 * Lets at most one position through per 100 ms and keeps only the newest held one. wait_seconds
 * tells the event loop how long it may sleep, and take_held hands over what is held.
 */
#include "engine/time_pos_throttle.h"

#include <utility>

namespace zuvan {

TimePosThrottle::Clock::duration TimePosThrottle::since_sent() const {
  // A clock that reads earlier than the last send counts as no time passed.
  const auto now = now_();
  return now > *last_sent_ ? now - *last_sent_ : Clock::duration::zero();
}

std::optional<json::Value> TimePosThrottle::offer(json::Value value) {
  // The first offer goes at once, because pass_next_ starts true. Example: after a send at 0 ms,
  // an offer at 40 ms is held and wait_seconds gives 0.06.
  if (last_sent_ && since_sent() < kInterval && !pass_next_) {
    held_ = std::move(value);
    return std::nullopt;
  }
  pass_next_ = false;
  note_sent();
  return value;
}

std::optional<json::Value> TimePosThrottle::take_held() {
  return std::exchange(held_, std::nullopt);
}

void TimePosThrottle::note_sent() {
  held_.reset();
  last_sent_ = now_();
}

double TimePosThrottle::wait_seconds() const {
  if (!held_ || !last_sent_) return -1;
  const auto elapsed = since_sent();
  if (elapsed >= kInterval) return 0;
  return std::chrono::duration<double>(kInterval - elapsed).count();
}

}  // namespace zuvan
