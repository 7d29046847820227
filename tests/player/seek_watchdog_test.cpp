// The seek watchdog on the recording engine, with waits that return at once and change what
// the next check sees.
#include "player/seek_watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_engine.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using Waits = std::vector<std::chrono::milliseconds>;
using Lines = std::vector<std::string>;

constexpr const char* kSwitchedToProcessor =
    "This video got stuck with hardware decoding, so Zuvan switched it to processor decoding.";
constexpr const char* kCouldNotJump =
    "This video couldn't jump to that point. Try a different spot, or reopen it.";

// Records every wait and runs `on_wait` with the wait's number (from 0) before returning.
struct ScriptedSleep {
  Waits waits;
  std::function<void(std::size_t)> on_wait;

  SeekSleep fn() {
    return [this](std::chrono::milliseconds d) {
      waits.push_back(d);
      if (on_wait) on_wait(waits.size() - 1);
    };
  }
};

const char* name_of(SeekOutcome o) {
  switch (o) {
    case SeekOutcome::Settled:
      return "Settled";
    case SeekOutcome::Superseded:
      return "Superseded";
    case SeekOutcome::Stuck:
      return "Stuck";
  }
  return "?";
}

// The state right after a page seek of generation 1 was sent: the restart has not come yet,
// and the demuxer is not in underrun.
class SeekWatchdog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.ok());
    reset();
  }

  // Back to the state right after the seek, for the next case of a table.
  void reset() {
    state().seek_generation = kGeneration;
    state().restart_generation = kGeneration;
    state().engine_initialized = true;
    state().props.set({});
    fake.set_property("demuxer-cache-state", R"({"underrun":false,"seekable-ranges":[]})");
    fake.clear_log();
    fake.recorder.clear();
    sleep = {};
  }

  PlayerState& state() { return *fake.state; }
  void set_prop(const std::string& name, json::Value v) {
    state().props.with([&](auto& props) { props.set(name, std::move(v)); });
  }
  // What the event loop does when the engine reports that playback restarted.
  void restart() { state().restart_generation = 0; }

  SeekOutcome wait(double target) {
    return wait_seek_settled(kGeneration, target, state(), sleep.fn());
  }
  void watchdog(double target) { seek_watchdog(fake.state, kGeneration, target, sleep.fn()); }

  static constexpr std::uint64_t kGeneration = 1;
  testing::FakeEngine fake;
  ScriptedSleep sleep;
};

TEST_F(SeekWatchdog, ARestartWithinTheFirstWaitSettlesWithOneCheckAndNothingSent) {
  sleep.on_wait = [&](std::size_t) { restart(); };
  watchdog(30);
  EXPECT_EQ(sleep.waits, Waits{2000ms});
  EXPECT_EQ(fake.log(), Lines{});
  EXPECT_EQ(fake.notices(), Lines{});
}

TEST_F(SeekWatchdog, ANewerSeekOrAnIdleEngineEndsItWithoutActing) {
  struct Case {
    const char* name;
    std::function<void()> during_wait;
  };
  const Case cases[] = {
      {"newer seek", [&] { ++state().seek_generation; }},
      {"idle engine", [&] { set_prop("idle-active", json::Value::boolean(true)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    sleep.on_wait = [&](std::size_t) { c.during_wait(); };
    EXPECT_STREQ(name_of(wait(30)), "Superseded");
    watchdog(30);
    EXPECT_EQ(fake.log(), Lines{});
    EXPECT_EQ(fake.notices(), Lines{});
  }
}

TEST_F(SeekWatchdog, RunningIntoTheEndCountsOnlyWithADurationAndATargetWellBeforeIt) {
  struct Case {
    bool eof;
    std::optional<double> duration;
    double target;
    bool restarted;
    SeekOutcome expected;
  };
  const Case cases[] = {
      // The engine ran to the end although the target lay 90 s before it.
      {true, 100, 10, true, SeekOutcome::Stuck},
      {true, 100, 10, false, SeekOutcome::Stuck},
      // Targets within the last 2 s may well end at the end.
      {true, 100, 99, true, SeekOutcome::Settled},
      {true, 100, 98, true, SeekOutcome::Settled},
      {true, 100, 97.9, true, SeekOutcome::Stuck},
      // Without a known duration the end of file does not count.
      {true, std::nullopt, 10, true, SeekOutcome::Settled},
      {false, 100, 10, true, SeekOutcome::Settled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "eof " << c.eof << " duration " << c.duration.value_or(-1)
                                      << " target " << c.target << " restarted " << c.restarted);
    reset();
    set_prop("eof-reached", json::Value::boolean(c.eof));
    set_prop("duration", c.duration ? json::Value::floating(*c.duration) : json::Value());
    if (c.restarted) restart();
    EXPECT_STREQ(name_of(wait(c.target)), name_of(c.expected));
  }
}

TEST_F(SeekWatchdog, WithoutARestartOnlyADemuxerInUnderrunWaitsOn) {
  struct Case {
    std::optional<std::string> cache_state;  // none: the property cannot be read
    bool engine_ready;
  };
  const Case cases[] = {
      {R"({"underrun":false})", true},  {std::nullopt, true},        {"not json", true},
      {R"({"underrun":"true"})", true}, {R"({"underrun":1})", true}, {R"([true])", true},
      {R"({"underrun":true})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cache_state.value_or("<unreadable>"));
    reset();
    if (c.cache_state) {
      fake.set_property("demuxer-cache-state", *c.cache_state);
    } else {
      fake.make_unreadable("demuxer-cache-state");
    }
    state().engine_initialized = c.engine_ready;
    EXPECT_STREQ(name_of(wait(30)), "Stuck");
    EXPECT_EQ(sleep.waits, Waits{2000ms});
  }
}

TEST_F(SeekWatchdog, AnUnderrunIsCheckedAgainEveryHalfSecondAndTheLaterStateDecides) {
  struct Case {
    const char* name;
    std::function<void()> at_last_check;
    SeekOutcome expected;
  };
  const Case cases[] = {
      {"underrun over, no restart",
       [&] { fake.set_property("demuxer-cache-state", R"({"underrun":false})"); },
       SeekOutcome::Stuck},
      {"restarted", [&] { restart(); }, SeekOutcome::Settled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    fake.set_property("demuxer-cache-state", R"({"underrun":true})");
    sleep = {};
    // Underrun at the checks after 2 s, 2.5 s and 3 s; the check at 3.5 s decides.
    sleep.on_wait = [&](std::size_t n) {
      if (n == 3) c.at_last_check();
    };
    EXPECT_STREQ(name_of(wait(30)), name_of(c.expected));
    EXPECT_EQ(sleep.waits, (Waits{2000ms, 500ms, 500ms, 500ms}));
  }
}

TEST_F(SeekWatchdog, AStuckSeekIsFirstRepairedWithAKeyFrameSeekToTheSameTarget) {
  sleep.on_wait = [&](std::size_t n) {
    if (n == 1) restart();  // the repair seek restarted playback
  };
  watchdog(7);
  EXPECT_EQ(fake.log(), Lines{"async: seek 7.000 absolute+keyframes"});
  EXPECT_EQ(fake.notices(), Lines{});
  // The repair changed no seek bookkeeping.
  EXPECT_EQ(state().seek_generation.load(), kGeneration);
  EXPECT_FALSE(state().seek_target.copy());
  EXPECT_FALSE(state().seek_started.copy());
}

TEST_F(SeekWatchdog, ANewSeekDuringTheSecondWaitEndsTheWatchdog) {
  sleep.on_wait = [&](std::size_t n) {
    if (n == 1) ++state().seek_generation;
  };
  watchdog(7);
  EXPECT_EQ(fake.log(), Lines{"async: seek 7.000 absolute+keyframes"});
  EXPECT_EQ(fake.notices(), Lines{});
}

TEST_F(SeekWatchdog, StuckTwiceSwitchesHardwareDecodingOffElseTellsTheUser) {
  struct Case {
    const char* name;
    std::optional<json::Value> hwdec_current;
    bool hardware;
  };
  const Case cases[] = {
      {"vaapi", json::Value::string("vaapi"), true},       {"no", json::Value::string("no"), false},
      {"empty", json::Value::string(""), false},           {"missing", std::nullopt, false},
      {"not a string", json::Value::boolean(true), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    if (c.hwdec_current) set_prop("hwdec-current", *c.hwdec_current);

    watchdog(12.5);
    EXPECT_EQ(sleep.waits, (Waits{2000ms, 2000ms}));
    if (c.hardware) {
      EXPECT_EQ(fake.log(), (Lines{"async: seek 12.500 absolute+keyframes", "sync: set hwdec no",
                                   "async: seek 12.500 absolute+exact"}));
      EXPECT_EQ(fake.notices(), Lines{kSwitchedToProcessor});
    } else {
      EXPECT_EQ(fake.log(), Lines{"async: seek 12.500 absolute+keyframes"});
      EXPECT_EQ(fake.notices(), Lines{kCouldNotJump});
    }
  }
}

// The watchdog runs on a thread of the player's to the end of its checks, and the player joins it.
TEST(SeekWatchdogThread, RunsOnAThreadOfThePlayersToTheEnd) {
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  fake.state->seek_generation = 4;
  fake.state->restart_generation = 4;
  ASSERT_TRUE(start_seek_watchdog(fake.state, 4, 2.25, [](std::chrono::milliseconds) {}).ok());
  ASSERT_TRUE(fake.recorder.wait_for("player://notice"));
  EXPECT_EQ(fake.log(), Lines{"async: seek 2.250 absolute+keyframes"});
  EXPECT_EQ(fake.notices(), Lines{kCouldNotJump});
  EXPECT_TRUE(testing::join_player_threads(*fake.state));
}

}  // namespace
}  // namespace zuvan
