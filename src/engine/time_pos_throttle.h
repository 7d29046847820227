// How often the page hears the playing position: at most one "time-pos" every 100 ms. A value
// that comes sooner is held, and the newest held value goes once the interval is over (the
// event loop wakes for it); the first value after a seek or a restart goes at once.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "core/json_value.h"

namespace zuvan {

class TimePosThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kInterval = std::chrono::milliseconds(100);

  // `now` reads the clock (tests give their own).
  explicit TimePosThrottle(std::function<Clock::time_point()> now = &Clock::now)
      : now_(std::move(now)) {}

  // A new position: given back when it goes now (counted as sent), else held.
  std::optional<json::Value> offer(json::Value value);
  // The held position, taken out; none when nothing is held.
  std::optional<json::Value> take_held();
  // A position went to the page by another way (a settled seek): the interval starts again
  // and anything held is dropped.
  void note_sent();
  // The next position goes at once (after a seek, or a restart that sent none).
  void pass_next(bool on) { pass_next_ = on; }

  // How long the event loop may wait for the engine's next event before the held position is
  // due, in seconds: -1 (no limit) when nothing is held, 0 when it is due now.
  double wait_seconds() const;

 private:
  Clock::duration since_sent() const;

  std::function<Clock::time_point()> now_;
  std::optional<json::Value> held_;
  std::optional<Clock::time_point> last_sent_;
  bool pass_next_ = true;
};

}  // namespace zuvan
