// The UI thread's queue: work posted from other threads runs on the main loop in the order
// posted, a flood runs through in several turns, and work that throws does not stop the work
// after it.
#include "desktop/ui_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/waits.h"

namespace zuvan {
namespace {

// Turns the default main context until `done`, as the main loop would.
bool pump_until(const std::function<bool()>& done) {
  return testing::wait_until(
      [&] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return done();
      },
      testing::kStuckLimit, std::chrono::milliseconds(1));
}

TEST(UiQueue, RunsPostedWorkInOrderAndGoesOnPastWorkThatThrows) {
  struct Case {
    const char* name;
    int count;
    std::vector<int> throwing;  // the pieces that throw instead of noting themselves
  };
  const Case cases[] = {
      {"a few pieces", 3, {}},
      {"more than one turn takes", 300, {}},
      {"a std::exception in the middle", 10, {4}},
      {"something else thrown first and last", 130, {0, 129}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UiQueue queue;
    std::vector<int> ran;  // touched only on this thread, which turns the main loop
    std::thread poster([&] {
      for (int i = 0; i < c.count; ++i) {
        const bool throws = std::find(c.throwing.begin(), c.throwing.end(), i) != c.throwing.end();
        queue.post([&ran, i, throws] {
          if (throws && i == 0) throw 7;
          if (throws) throw std::runtime_error("refused");
          ran.push_back(i);
        });
      }
    });
    poster.join();
    const std::size_t expected = static_cast<std::size_t>(c.count) - c.throwing.size();
    ASSERT_TRUE(pump_until([&] { return ran.size() == expected; }));
    std::vector<int> want;
    for (int i = 0; i < c.count; ++i) {
      if (std::find(c.throwing.begin(), c.throwing.end(), i) == c.throwing.end()) want.push_back(i);
    }
    EXPECT_EQ(ran, want);
    // Work posted after the queue ran dry is run too.
    bool later = false;
    queue.post([&] { later = true; });
    EXPECT_TRUE(pump_until([&] { return later; }));
  }
}

}  // namespace
}  // namespace zuvan
