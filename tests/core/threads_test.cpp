#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/clock.h"
#include "core/join_handle.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;

TEST(JoinHandle, JoinGivesTheResultOrTheFailureOfTheBody) {
  auto ok = spawn_joinable<int>([] { return 42; });
  ASSERT_TRUE(ok.ok());
  auto value = ok->join();
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 42);
  EXPECT_FALSE(ok->join().ok());  // only once

  auto thrown = spawn_joinable<int>([]() -> int { throw std::runtime_error("broken"); });
  ASSERT_TRUE(thrown.ok());
  const auto failed = thrown->join();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "the thread stopped: broken");
}

TEST(OneShot, WaitEndsWhenSetOrAtItsLimit) {
  OneShot never;
  EXPECT_FALSE(never.wait_for(20ms));

  OneShot signal;
  std::thread setter([&] {
    std::this_thread::sleep_for(10ms);
    signal.set();
  });
  EXPECT_TRUE(signal.wait_for(5000ms));
  setter.join();
  EXPECT_TRUE(signal.wait_for(0ms));
}

TEST(Clock, TheProgramStartedBeforeNowAndRecently) {
  const double now = now_ms();
  EXPECT_GT(now, 1.6e12);  // after 2020
  const auto started = program_started_ms();
  ASSERT_TRUE(started);
  EXPECT_LE(*started, now);
  EXPECT_GT(*started, now - 3600 * 1000.0);
}

}  // namespace
}  // namespace zuvan
