// Resume positions across runs of zuvan-headless on the real engine: each run opens the same
// file, and the position it was left at is where the next run starts.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <optional>
#include <string>
#include <thread>

#include "core/numbers.h"
#include "support/headless.h"
#include "support/media.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessDriver;
using testing::path_is;

enum class Leave { Close, Kill };

class ResumeAcrossRuns : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing::make_clip(home / "clip.mp4", 40)); }

  // One run: opens the clip, pauses at `leave_at` (when given) and ends as `leave` says.
  // Gives where the open resumed, or none when it started from the beginning.
  std::optional<double> run(std::optional<double> leave_at, Leave leave = Leave::Close) {
    HeadlessDriver driver(home);
    int id = 0;
    const auto opened = driver.open_when_started(id, clip());
    EXPECT_TRUE(opened.find("ok") != nullptr) << json::to_json(opened);
    const auto ready =
        driver.event("player://ready", [&](const json::Value& p) { return path_is(p, clip()); });
    EXPECT_TRUE(ready);
    std::optional<double> resumed;
    if (ready && ready->find("resumedFrom")->kind() == json::Kind::Float) {
      resumed = ready->find("resumedFrom")->as_float();
    }
    if (leave_at) {
      const std::string at = numbers::plain_decimal(*leave_at);
      EXPECT_TRUE(driver.call(++id, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));
      EXPECT_TRUE(
          driver.call(++id, "mpv_command", R"({"args":["seek",")" + at + R"(","absolute+exact"]})")
              .find("ok"));
      double now = -1;
      testing::wait_until(
          [&] {
            return std::abs((now = testing::number_or(driver.prop(++id, "time-pos"), -1)) -
                            *leave_at) <= 0.1;
          },
          testing::kStuckLimit, 50ms);
      EXPECT_NEAR(now, *leave_at, 0.1);
    }
    if (leave == Leave::Kill) {
      ::kill(driver.process().pid(), SIGKILL);
      EXPECT_EQ(driver.process().wait(testing::kStuckLimit), 128 + SIGKILL);
    } else {
      driver.process().close_input();
      EXPECT_EQ(driver.process().wait(testing::kStuckLimit), 0);
    }
    return resumed;
  }

  std::string clip() const { return (home / "clip.mp4").string(); }

  testing::TempDir home;
};

TEST_F(ResumeAcrossRuns, EachRunResumesWhereTheRunBeforeLeft) {
  EXPECT_FALSE(run(12));
  EXPECT_NEAR(run(18).value_or(-1), 12, 0.5);
  EXPECT_NEAR(run(std::nullopt).value_or(-1), 18, 0.5);
}

TEST_F(ResumeAcrossRuns, AKilledRunKeepsThePositionOfTheRunBefore) {
  EXPECT_FALSE(run(20));
  EXPECT_NEAR(run(30, Leave::Kill).value_or(-1), 20, 0.5);
  EXPECT_NEAR(run(std::nullopt).value_or(-1), 20, 0.5);
}

}  // namespace
}  // namespace zuvan
