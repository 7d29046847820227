// The position's throttle on a clock the test moves: one position per interval, the newest
// held one due when the interval is over, and the first after a seek or a restart at once.
#include "engine/time_pos_throttle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zuvan {
namespace {

using namespace std::chrono_literals;

TEST(TimePosThrottle, PassesOnePositionPerIntervalAndHoldsTheNewest) {
  // Each step: the clock moves by `advance`, then a position comes (or, with none, the loop's
  // wait for the held one ends), and what the page is sent.
  struct Step {
    std::chrono::milliseconds advance;
    std::optional<double> position;  // none: the loop wakes for the held position
    std::optional<double> sent;
    double wait;  // what the loop may wait afterwards (-1: no limit)
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"the first goes, the next within the interval is held and goes when it is over",
       {{0ms, 1.0, 1.0, -1}, {40ms, 1.04, {}, 0.06}, {30ms, 1.07, {}, 0.03}, {30ms, {}, 1.07, -1}}},
      {"a position after the interval goes at once",
       {{0ms, 1.0, 1.0, -1}, {100ms, 1.1, 1.1, -1}, {250ms, 1.35, 1.35, -1}}},
      {"a clock that goes back counts as no time passed",
       {{500ms, 1.0, 1.0, -1}, {-300ms, 1.2, {}, 0.1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto now = TimePosThrottle::Clock::time_point(1h);
    TimePosThrottle throttle([&] { return now; });
    for (const auto& step : c.steps) {
      now += step.advance;
      std::optional<json::Value> sent = step.position
                                            ? throttle.offer(json::Value::floating(*step.position))
                                            : throttle.take_held();
      if (sent && !step.position) throttle.note_sent();
      ASSERT_EQ(sent.has_value(), step.sent.has_value());
      if (sent) {
        EXPECT_DOUBLE_EQ(sent->number_as_double(), *step.sent);
      }
      EXPECT_NEAR(throttle.wait_seconds(), step.wait, 1e-9);
    }
  }
}

TEST(TimePosThrottle, TheFirstPositionAfterASeekGoesAtOnceAndASettledSeekDropsTheHeld) {
  auto now = TimePosThrottle::Clock::time_point(1h);
  TimePosThrottle throttle([&] { return now; });
  ASSERT_TRUE(throttle.offer(json::Value::floating(1.0)));
  now += 10ms;
  throttle.pass_next(true);  // a seek
  EXPECT_TRUE(throttle.offer(json::Value::floating(30.0)));
  now += 10ms;
  EXPECT_FALSE(throttle.offer(json::Value::floating(30.01)));  // only the first
  // The settled seek's own position went: the held one is older and is dropped.
  throttle.note_sent();
  EXPECT_FALSE(throttle.take_held());
  EXPECT_EQ(throttle.wait_seconds(), -1);
}

}  // namespace
}  // namespace zuvan
