// The launcher's progress from the player's properties and its once-a-second limit, on the
// recording engine with the headless window.
#include "player/launcher_progress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/player_state.h"
#include "support/fake_engine.h"
#include "support/playing_props.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using Props = PropertyCache;

using testing::playing;
using testing::with;

// The percent is position over duration, truncated and clamped to 0..100. For example, 30 of 120
// gives 25, 119.9 gives 99 rather than 100, 130 gives 100, -4 gives 0, and a zero length gives 0
// instead of dividing.
TEST(LauncherProgress, ReadsPercentAndStateFromTheProperties) {
  struct Case {
    const char* what;
    Props props;
    ProgressReading expected;
  };
  // Without a duration the state is None. eof-reached, idle-active or an unknown idle state also
  // give None while the percent is still reported; a missing position gives 0 with Normal.
  const Case cases[] = {
      {"playing", playing(30, 120), {25, ProgressState::Normal}},
      {"paused", playing(30, 120, true), {25, ProgressState::Paused}},
      {"fraction cut off", playing(119.9, 120), {99, ProgressState::Normal}},
      {"past the end", playing(130, 120), {100, ProgressState::Normal}},
      {"before the start", playing(-4, 120), {0, ProgressState::Normal}},
      {"length 0", playing(30, 0), {0, ProgressState::Normal}},
      {"integer numbers",
       with(with(playing(0, 1), "time-pos", json::Value::integer(15)), "duration",
            json::Value::integer(60)),
       {25, ProgressState::Normal}},
      {"no duration (nothing loaded)", {}, {0, ProgressState::None}},
      {"a duration but no position",
       with(playing(30, 120), "time-pos", json::Value()),
       {0, ProgressState::Normal}},
      {"at the end",
       with(playing(120, 120), "eof-reached", json::Value::boolean(true)),
       {100, ProgressState::None}},
      {"idle",
       with(playing(30, 120), "idle-active", json::Value::boolean(true)),
       {25, ProgressState::None}},
      {"idle unknown", with({}, "duration", json::Value::floating(120)), {0, ProgressState::None}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_progress(c.props), c.expected) << c.what;
}

// A reading is sent when its state differs from the last one sent, when forced, or when the
// percent changed at least a second after the last send. For example, 11 at 500 ms is held because
// only 400 ms have passed, it is forced at 600 ms, and so 12 waits until 1600 ms.
TEST(LauncherProgress, SendsStateChangesAtOnceAndPercentagesOnceASecond) {
  // Fixed time points let the once-a-second limit be tested without real waiting.
  const auto t0 = std::chrono::steady_clock::time_point() + 100s;
  struct Step {
    const char* what;
    ProgressReading now;
    bool force;
    std::chrono::milliseconds at;
    bool sent;
  };
  const ProgressReading normal10{10, ProgressState::Normal};
  const ProgressReading normal11{11, ProgressState::Normal};
  const ProgressReading normal12{12, ProgressState::Normal};
  const Step steps[] = {
      {"the first is always sent", {0, ProgressState::None}, false, 0ms, true},
      {"a state change", normal10, false, 100ms, true},
      {"a new percentage 400 ms later", normal11, false, 500ms, false},
      {"the same, forced", normal11, true, 600ms, true},
      {"a new percentage too soon after the forced one", normal12, false, 1500ms, false},
      {"a new percentage a second later", normal12, false, 1600ms, true},
      {"the same percentage much later", normal12, false, 9000ms, false},
      {"paused at the same percentage", {12, ProgressState::Paused}, false, 9100ms, true},
      {"a clock that went back", {13, ProgressState::Paused}, false, 50ms, false},
  };
  // last carries what was sent between steps. After the final step, refused because its time lies
  // before the last send, it still holds the percent 12 from the paused step, not 13.
  LauncherProgress last;
  for (const auto& s : steps) {
    EXPECT_EQ(take_progress_update(last, s.now, s.force, t0 + s.at), s.sent) << s.what;
  }
  EXPECT_EQ(last.percent, 12u);
  EXPECT_EQ(last.state, 2);
}

// Three updates with different states each reach the window, written as state then percent, with
// no percent for None.
TEST(LauncherProgress, ReachesTheMainWindow) {
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  fake.state->props.set(playing(30, 120));
  update_launcher_progress(*fake.state, false);
  fake.state->props.set(playing(30, 120, true));
  update_launcher_progress(*fake.state, false);
  fake.state->props.set({});
  update_launcher_progress(*fake.state, false);
  EXPECT_EQ(fake.app->main_window()->operations(),
            (Lines{"progress normal 25", "progress paused 25", "progress none"}));
}

// The headless program's window records each update; a long run keeps only the newest.
TEST(LauncherProgress, ALongRunKeepsOnlyTheNewestUpdates) {
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  ASSERT_TRUE(fake.app->main_window()->show().ok());
  // 500 more updates than the window keeps, alternating between 25 and 50 percent so each forced
  // update differs from the one before.
  const int updates = static_cast<int>(HeadlessWindow::kKeptOperations) + 500;
  for (int i = 0; i < updates; ++i) {
    fake.state->props.set(playing(i % 2 == 0 ? 30 : 60, 120));
    update_launcher_progress(*fake.state, true);
  }
  const Lines ops = fake.app->main_window()->operations();
  EXPECT_EQ(ops.size(), HeadlessWindow::kKeptOperations);
  EXPECT_EQ(ops.back(), "progress normal 50");
  // Progress updates do not show the window again after the one explicit show.
  EXPECT_EQ(fake.app->main_window()->shows(), 1);
}

}  // namespace
}  // namespace zuvan
