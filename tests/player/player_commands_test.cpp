// The page's engine commands: the allow-list, the seek arithmetic and bookkeeping, the
// demuxer offset of transport streams and raw-stream seeks, on the recording engine; and
// quick relative seeks on the real engine.
#include "player/player_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/json_writer.h"
#include "core/numbers.h"
#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "engine/raw_times.h"
#include "player/video_filters.h"
#include "raw/raw_stream.h"
#include "support/fake_engine.h"
#include "support/media.h"
#include "support/player.h"
#include "support/stderr_capture.h"
#include "support/test_home.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;

std::string joined(const Args& args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i)
    out += (i > 0 ? " " : "") + args[i];
  return out;
}

// Keeps the watchdogs of the seeks a test sends waiting until the test ends, so that they
// send nothing while it looks.
class HeldWatchdogs {
 public:
  SeekSleep sleep() {
    return [gate = gate_](std::chrono::milliseconds) {
      std::unique_lock lock(gate->mutex);
      gate->cv.wait(lock, [&] { return gate->open; });
    };
  }
  void release() {
    {
      std::lock_guard lock(gate_->mutex);
      gate_->open = true;
    }
    gate_->cv.notify_all();
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
  };
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

class PageCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fake.ok()); }
  void TearDown() override {
    // A newer generation ends every held watchdog at its first check.
    state().seek_generation += 1000;
    held.release();
    EXPECT_TRUE(testing::join_player_threads(*fake.state));
  }

  PlayerState& state() { return *fake.state; }
  Status run(const Args& args) { return run_player_command(fake.state, args, held.sleep()); }
  void set_prop(const std::string& name, json::Value v) {
    state().props.with([&](auto& props) { props.set(name, std::move(v)); });
  }
  void position(double time_pos, std::optional<double> duration) {
    set_prop("time-pos", json::Value::floating(time_pos));
    set_prop("duration", duration ? json::Value::floating(*duration) : json::Value());
  }

  testing::FakeEngine fake;
  HeldWatchdogs held;
};

TEST_F(PageCommands, ShapesOutsideTheAllowListAreRefusedAndChangeNothing) {
  const Args cases[] = {
      // Commands that reach files, programs or scripts.
      {"run", "sh", "-c", "id"},
      {"run", "id"},
      {"subprocess", "id"},
      {"loadfile", "/etc/passwd"},
      {"loadfile", "/tmp/x.mp4", "replace"},
      {"sub-add", "/tmp/x.srt"},
      {"screenshot-to-file", "/tmp/x.png"},
      {"load-script", "/tmp/x.lua"},
      {"set", "af", "lavfi=[volume=2]"},
      {"set", "vf", "scale=2:2"},
      {"set", "hwdec", "no"},
      {"set", "demuxer-lavf-o", "x=1"},
      // Numbers in hexadecimal, as words or beyond a double.
      {"seek", "0x10"},
      {"seek", "inf"},
      {"seek", "-infinity"},
      {"seek", "nan"},
      {"seek", "1e999"},
      {"seek", "five"},
      {"seek", ""},
      {"seek", " 5"},
      {"seek", "5 6"},
      {"set", "volume", "nan"},
      {"add", "speed", "0x1p1"},
      // Wrong counts.
      {},
      {"seek"},
      {"cycle"},
      {"frame-step", "1"},
      {"cycle", "pause", "up"},
      {"seek", "5", "relative", "exact"},
      {"set", "pause", "yes", "no"},
      {"set", "volume"},
      // Wrong case, names, modes and values.
      {"Seek", "5"},
      {"seek", "5", "Relative"},
      {"seek", "5", "relative-percent"},
      {"seek", "5", "keyframes"},
      {"SET", "pause", "yes"},
      {"set", "pause", "Yes"},
      {"set", "pause", "true"},
      {"set", "deinterlace", "AUTO"},
      {"cycle", "speed"},
      {"add", "sid", "1"},
      {"add", "chapter", "2"},
      {"add", "chapter", "+1"},
      {"set", "chapter", "-1"},
      {"set", "chapter", "4294967296"},
      {"set", "chapter", "1.5"},
      {"set", "sid", "0"},
      {"set", "aid", "+0"},
      // Properties the page is told but may not change, or not so.
      {"set", "time-pos", "5"},
      {"add", "duration", "1"},
      {"set", "path", "/etc/passwd"},
      {"cycle", "seeking"},
      {"cycle", "deinterlace"},
      {"add", "deinterlace", "1"},
      {"set", "audio-device-list", "[]"},
      {"set", "video-frame-info/interlaced", "yes"},
  };
  for (const auto& args : cases) {
    const Status s = run(args);
    ASSERT_FALSE(s.ok()) << joined(args);
    EXPECT_EQ(s.error(), "command not allowed: " + joined(args));
  }
  EXPECT_EQ(run({}).error(), "command not allowed: ");
  EXPECT_EQ(fake.log(), Lines{});
  EXPECT_FALSE(state().seek_target.copy());
  EXPECT_FALSE(state().seek_started.copy());
  EXPECT_EQ(state().seek_generation.load(), 0u);
}

TEST_F(PageCommands, AllowedShapesOtherThanSeeksAreSentUnchanged) {
  const Args cases[] = {
      {"frame-step"},
      {"cycle", "sid"},
      {"cycle", "aid"},
      {"cycle", "mute"},
      {"cycle", "pause"},
      {"cycle", "sub-visibility"},
      {"add", "volume", "-5"},
      {"add", "speed", "0.25"},
      {"add", "chapter", "1"},
      {"add", "chapter", "-1"},
      {"set", "volume", "+50"},
      {"set", "sub-delay", "-1.5e-1"},
      {"set", "brightness", ".5"},
      {"set", "audio-delay", "2."},
      {"set", "sub-scale", "1e2"},
      {"set", "sub-pos", "100"},
      {"set", "contrast", "-0"},
      {"set", "audio-delay", "-1e-400"},  // too small for a double: 0
      {"set", "speed", "2"},
      {"set", "chapter", "0"},
      {"set", "chapter", "+4294967295"},
      {"set", "sid", "2"},
      {"set", "sid", "no"},
      {"set", "aid", "auto"},
      {"set", "aid", "+4294967295"},
      {"set", "pause", "yes"},
      {"set", "mute", "no"},
      {"set", "sub-visibility", "yes"},
  };
  Lines expected;
  for (const auto& args : cases) {
    const Status s = run(args);
    EXPECT_TRUE(s.ok()) << joined(args) << ": " << s.error();
    expected.push_back("async: " + joined(args));
  }
  EXPECT_EQ(fake.log(), expected);
  EXPECT_EQ(state().seek_generation.load(), 0u);
}

// A deinterlacing mode is not sent as the engine's "deinterlace" but in the video filter
// chain, built with the engine's picture levels and sent before the answer; an unchanged
// chain is not sent again, and a chain the engine refuses leaves the mode that was in force.
TEST_F(PageCommands, DeinterlacingIsSentInTheVideoFilterChain) {
  fake.set_property("brightness", "20");
  fake.set_property("contrast", "-10");
  struct Case {
    const char* mode;
    bool sent;
  };
  const Case cases[] = {{"yes", true}, {"yes", false}, {"no", true}, {"auto", true}};
  for (const auto& c : cases) {
    fake.clear_log();
    ASSERT_TRUE(run({"set", "deinterlace", c.mode}).ok()) << c.mode;
    const Lines sent = {"sync: set vf " + video_filter_chain(20, -10, c.mode, false)};
    EXPECT_EQ(fake.log(), c.sent ? sent : Lines{}) << c.mode;
    EXPECT_EQ(state().video_filters.copy().deinterlace, c.mode);
  }

  fake.fail_commands("set vf");
  EXPECT_EQ(run({"set", "deinterlace", "no"}).error(),
            "set vf " + video_filter_chain(20, -10, "no", false) + ": fake failure");
  EXPECT_EQ(state().video_filters.copy().deinterlace, "auto");
}

TEST_F(PageCommands, AnEngineFailureIsTheAnswer) {
  fake.fail_commands("set volume");
  EXPECT_EQ(run({"set", "volume", "50"}).error(), "set volume 50: fake failure");
  state().engine_initialized = false;
  EXPECT_EQ(run({"cycle", "pause"}).error(),
            "The player is still starting. Please try again in a moment.");
}

TEST(ContainsText, ExactByteRuns) {
  struct Case {
    const char* haystack;
    const char* needle;
    bool found;
  };
  const Case cases[] = {
      {"absolute+exact", "exact", true},
      {"relative", "exact", false},
      {"Absolute+Exact", "exact", false},
      {"abc", "", true},
      {"", "", true},
      {"ab", "abc", false},
      {"aaab", "aab", true},
      {"relative+keyframes", "keyframes", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(contains_text(c.haystack, c.needle), c.found) << c.haystack << " / " << c.needle;
}

TEST(SeekTarget, ModesBasesAndClamping) {
  struct Case {
    Args args;
    double base;
    std::optional<double> duration;
    double target;
  };
  const Case cases[] = {
      {{"seek", "5"}, 10, 100, 15},
      {{"seek", "5", "relative"}, 10, 100, 15},
      {{"seek", "-5", "relative+exact"}, 10, 100, 5},
      {{"seek", "5", "relative+keyframes"}, 10, 100, 15},
      {{"seek", "30", "absolute"}, 10, 100, 30},
      {{"seek", "30", "absolute+exact"}, 10, 100, 30},
      {{"seek", "30", "absolute+keyframes"}, 10, 100, 30},
      {{"seek", "25", "absolute-percent"}, 10, 200, 50},
      {{"seek", "25", "absolute-percent+exact"}, 10, 200, 50},
      {{"seek", "25", "absolute-percent+keyframes"}, 10, 200, 50},
      // No known duration: a percent seek goes to 0 and nothing caps the others.
      {{"seek", "50", "absolute-percent"}, 10, std::nullopt, 0},
      {{"seek", "500", "absolute"}, 10, std::nullopt, 500},
      // Clamped to 0 and to the duration.
      {{"seek", "-30"}, 10, 100, 0},
      {{"seek", "-1", "absolute"}, 10, 100, 0},
      {{"seek", "150", "absolute"}, 10, 100, 100},
      {{"seek", "95"}, 10, 100, 100},
      {{"seek", "150", "absolute-percent"}, 10, 100, 100},
      {{"frame-back-step"}, 10, 100, 9.9},
      {{"frame-back-step"}, 0.05, 100, 0},
      // A second argument that is no number counts as 0; a result that is none as 0.
      {{"seek", "x"}, 10, 100, 10},
      {{"seek", "nan", "absolute"}, 10, 100, 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(compute_seek_target(c.args, c.base, c.duration), c.target)
        << joined(c.args) << " from " << c.base;
  }
}

TEST(CachedTimeAndDuration, NumbersOnly) {
  struct Case {
    std::optional<json::Value> time_pos, duration;
    double time;
    std::optional<double> expected_duration;
  };
  const Case cases[] = {
      {json::Value::floating(12.5), json::Value::floating(100), 12.5, 100},
      {json::Value::integer(-3), json::Value::unsigned_integer(60), -3, 60},
      {std::nullopt, std::nullopt, 0, std::nullopt},
      {json::Value(), json::Value(), 0, std::nullopt},
      {json::Value::string("12"), json::Value::string("60"), 0, std::nullopt},
  };
  for (const auto& c : cases) {
    auto state = new_player_state(error("none"), {}, testing::unusable_folder(), Settings{});
    state->props.with([&](auto& props) {
      if (c.time_pos) props.set("time-pos", *c.time_pos);
      if (c.duration) props.set("duration", *c.duration);
    });
    const TimeAndDuration got = cached_time_and_duration(*state);
    EXPECT_EQ(got.time_pos, c.time);
    EXPECT_EQ(got.duration, c.expected_duration);
  }
}

TEST_F(PageCommands, ASeekIsSentUnchangedAndKeepsItsBookkeeping) {
  position(20, 100);
  ASSERT_TRUE(run({"seek", "5", "relative+exact"}).ok());
  EXPECT_EQ(fake.log(), Lines{"async: seek 5 relative+exact"});
  EXPECT_EQ(state().seek_target.copy(), 25);
  EXPECT_TRUE(state().seek_started.copy());
  EXPECT_EQ(state().seek_generation.load(), 1u);
  EXPECT_EQ(state().restart_generation.load(), 1u);

  // While it is in flight the next relative seek counts from its target, whatever time-pos says.
  ASSERT_TRUE(run({"seek", "5", "relative+exact"}).ok());
  EXPECT_EQ(state().seek_target.copy(), 30);
  EXPECT_EQ(state().seek_generation.load(), 2u);
  EXPECT_EQ(state().restart_generation.load(), 2u);

  state().seek_target.set(100);
  ASSERT_TRUE(run({"seek", "5"}).ok());
  EXPECT_EQ(state().seek_target.copy(), 100);  // 105, capped at the duration
  position(20, 1000);
  state().seek_target.set(100);
  ASSERT_TRUE(run({"seek", "5"}).ok());
  EXPECT_EQ(state().seek_target.copy(), 105);

  // After the restart (the event loop clears the target and the generation in flight) seeks
  // count from time-pos again.
  state().seek_target.set(std::nullopt);
  state().restart_generation = 0;
  ASSERT_TRUE(run({"frame-back-step"}).ok());
  EXPECT_DOUBLE_EQ(*state().seek_target.copy(), 19.9);
  EXPECT_EQ(fake.log().back(), "async: frame-back-step");
  EXPECT_EQ(state().seek_generation.load(), 5u);

  // A number too small for a double is finite: 0.
  ASSERT_TRUE(run({"seek", "1e-400", "absolute"}).ok());
  EXPECT_EQ(state().seek_target.copy(), 0);
  EXPECT_EQ(fake.log().back(), "async: seek 1e-400 absolute");
}

// Every seek has a watchdog, but they share one thread: only the newest seek can still need a
// repair, and a quick run of seeks must not start a thread each.
TEST_F(PageCommands, ManySeeksShareOneWatchdogThread) {
  const auto threads = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
      ++n;
    return n;
  };
  position(20, 100);
  const std::size_t before = threads();
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(run({"seek", "1"}).ok()) << i;
  EXPECT_LE(threads(), before + 1);
  EXPECT_EQ(state().seek_generation.load(), 1000u);
}

TEST_F(PageCommands, ASeekTheEngineRefusesKeepsItsTargetButNoStartOrWatchdog) {
  position(20, 100);
  ASSERT_TRUE(run({"seek", "5"}).ok());
  fake.fail_commands("seek");
  const Status s = run({"seek", "50", "absolute"});
  EXPECT_EQ(s.error(), "seek 50 absolute: fake failure");
  EXPECT_EQ(state().seek_target.copy(), 50);
  EXPECT_FALSE(state().seek_started.copy());
}

void restart_during_send(void* state) {
  // What the event loop does when the engine reports that playback restarted.
  static_cast<PlayerState*>(state)->restart_generation = 0;
}

TEST_F(PageCommands, ARestartReportedWhileTheSeekIsSentStillCounts) {
  position(20, 100);
  fake.on_command_async(restart_during_send, &state());
  ASSERT_TRUE(run({"seek", "5"}).ok());
  // The watchdog compares against this: a restart that came before the seek call returned
  // must not be undone, or a settled seek would be "repaired".
  EXPECT_EQ(state().restart_generation.load(), 0u);
  EXPECT_EQ(state().seek_generation.load(), 1u);
}

TEST(PageSeekWatchdog, EverySentSeekStartsAWatchdogForItsTarget) {
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  fake.state->props.with([](auto& props) {
    props.set("time-pos", json::Value::floating(10));
    props.set("duration", json::Value::floating(60));
  });
  // Waits that return at once; the engine never restarts, so the watchdog repairs and gives up.
  ASSERT_TRUE(run_player_command(fake.state, {"seek", "2.5", "relative+exact"},
                                 [](std::chrono::milliseconds) {})
                  .ok());
  ASSERT_TRUE(fake.recorder.wait_for("player://notice"));
  EXPECT_TRUE(testing::join_player_threads(*fake.state));
  EXPECT_EQ(fake.log(),
            (Lines{"async: seek 2.5 relative+exact", "async: seek 12.500 absolute+keyframes"}));
}

// Transport-stream-like files: the demuxer offset of exact seeks.
TEST_F(PageCommands, TransportStreamsSeekExactlyWithAnOffsetOutsideTheCachedRanges) {
  struct Case {
    const char* name;
    Args args;  // from time-pos 10: targets 15 (relative 5) or 9.9 (frame-back-step)
    std::optional<std::string> cache_state;
    const char* stored;
    std::optional<std::string> sent;  // the new offset, when one is sent
  };
  const std::string ranges = R"({"seekable-ranges":[{"start":0,"end":12},{"start":15,"end":15}]})";
  const Case cases[] = {
      {"inside (inclusive ends)", {"seek", "5", "relative+exact"}, ranges, "10", "0"},
      {"inside, unchanged", {"seek", "5", "relative+exact"}, ranges, "0", std::nullopt},
      {"outside",
       {"seek", "5", "relative+exact"},
       R"({"seekable-ranges":[{"start":0,"end":14.5}]})",
       "0",
       "10"},
      {"outside, unchanged",
       {"seek", "5", "absolute+exact"},
       R"({"seekable-ranges":[]})",
       "10",
       std::nullopt},
      {"frame-back-step is exact",
       {"frame-back-step"},
       R"({"seekable-ranges":[{"start":10,"end":20}]})",
       "0",
       "10"},
      {"unreadable", {"seek", "5", "relative+exact"}, std::nullopt, "0", "10"},
      {"no JSON", {"seek", "5", "relative+exact"}, "{", "0", "10"},
      {"no ranges", {"seek", "5", "relative+exact"}, R"({"underrun":false})", "0", "10"},
      {"ranges not a list",
       {"seek", "5", "relative+exact"},
       R"({"seekable-ranges":{"start":0,"end":20}})",
       "0",
       "10"},
      {"range without a start",
       {"seek", "5", "relative+exact"},
       R"({"seekable-ranges":[{"end":20}]})",
       "0",
       "10"},
      {"range with a text end",
       {"seek", "5", "relative+exact"},
       R"({"seekable-ranges":[{"start":0,"end":"20"}]})",
       "0",
       "10"},
      {"integer ends",
       {"seek", "5", "relative+exact"},
       R"({"seekable-ranges":[{"start":0,"end":20}]})",
       "10",
       "0"},
      {"not exact", {"seek", "5", "relative"}, std::nullopt, "10", "0"},
      {"keyframes", {"seek", "5", "absolute+keyframes"}, std::nullopt, "10", "0"},
      {"not exact, unchanged", {"seek", "5"}, std::nullopt, "0", std::nullopt},
  };
  state().ts_like = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    position(10, 100);
    // As after the restart of the case before.
    state().seek_target.set(std::nullopt);
    state().restart_generation = 0;
    state().back_steps.set({});
    state().hr_seek_offset.set(c.stored);
    if (c.cache_state) {
      fake.set_property("demuxer-cache-state", *c.cache_state);
    } else {
      fake.make_unreadable("demuxer-cache-state");
    }
    fake.clear_log();
    ASSERT_TRUE(run(c.args).ok());
    Lines expected;
    if (c.sent) expected.push_back("sync: set hr-seek-demuxer-offset " + *c.sent);
    expected.push_back("async: " + joined(c.args));
    EXPECT_EQ(fake.log(), expected);
    EXPECT_EQ(state().hr_seek_offset.copy(), c.sent.value_or(c.stored));
  }
}

// Steps one frame back go to the engine one at a time: each waits until no seek or back step is
// on its way (its restart has come), and a seek drops those still waiting.
TEST_F(PageCommands, StepsBackGoOneAtATimeOnceNoSeekIsOnItsWay) {
  position(20, 100);
  const auto back_steps_sent = [&] {
    return std::ranges::count(fake.log(), std::string("async: frame-back-step"));
  };
  // The restart of what was sent last: the event loop clears the generation in flight.
  const auto restart = [&] {
    state().restart_generation = 0;
    send_waiting_back_step(fake.state);
  };
  ASSERT_TRUE(run({"seek", "5", "relative+exact"}).ok());
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(run({"frame-back-step"}).ok());
  EXPECT_EQ(back_steps_sent(), 0);  // the seek is on its way
  send_waiting_back_step(fake.state);
  EXPECT_EQ(back_steps_sent(), 0);  // a restart that came before the seek's own
  for (int sent = 1; sent <= 3; ++sent) {
    restart();
    EXPECT_EQ(back_steps_sent(), sent);
    EXPECT_TRUE(state().back_steps.copy().running);
  }
  restart();
  EXPECT_EQ(back_steps_sent(), 3);
  EXPECT_FALSE(state().back_steps.copy().running);

  // Sent at once when nothing is on its way; a seek drops the steps that wait.
  ASSERT_TRUE(run({"frame-back-step"}).ok());
  EXPECT_EQ(back_steps_sent(), 4);
  ASSERT_TRUE(run({"frame-back-step"}).ok());
  ASSERT_TRUE(run({"frame-back-step"}).ok());
  ASSERT_TRUE(run({"seek", "5", "absolute"}).ok());
  EXPECT_EQ(state().back_steps.copy().waiting, 0u);
  restart();
  EXPECT_EQ(back_steps_sent(), 4);
  EXPECT_FALSE(state().back_steps.copy().running);

  // A back step the engine refuses leaves none waiting for a restart that never comes.
  fake.fail_commands("frame-back-step");
  EXPECT_FALSE(run({"frame-back-step"}).ok());
  EXPECT_FALSE(state().back_steps.copy().running);
}

TEST_F(PageCommands, OtherFilesNeverChangeTheDemuxerOffset) {
  state().hr_seek_offset.set("10");
  ASSERT_TRUE(run({"seek", "5", "relative+exact"}).ok());
  EXPECT_EQ(fake.log(), Lines{"async: seek 5 relative+exact"});
  EXPECT_EQ(state().hr_seek_offset.copy(), "10");
}

TEST_F(PageCommands, AFailedOffsetChangeIsLoggedAndTheSeekStillSent) {
  state().ts_like = true;
  fake.make_unreadable("demuxer-cache-state");
  fake.fail_commands("set hr-seek-demuxer-offset");
  testing::StderrCapture capture;
  const Status s = run({"seek", "5", "relative+exact"});
  const std::string logged = capture.finish();
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(logged, "hr-seek-demuxer-offset: set hr-seek-demuxer-offset 10: fake failure\n");
  EXPECT_EQ(state().hr_seek_offset.copy(), "0");
  EXPECT_EQ(fake.log(),
            (Lines{"sync: set hr-seek-demuxer-offset 10", "async: seek 5 relative+exact"}));
}

// Raw streams: key points every 2 s at 25 frames/s unless a case says otherwise; the byte
// offset of a key point is 100 times its frame.
class RawSeek : public PageCommands {
 protected:
  void open_raw(const std::vector<double>& key_seconds,
                std::optional<FrameRate> index_fps = FrameRate{25, 1},
                FrameRate stream_fps = FrameRate{25, 1}) {
    const double fps = index_fps ? static_cast<double>(index_fps->num) / index_fps->den : 25;
    auto index = std::make_shared<RawIndex>();
    for (double s : key_seconds) {
      const auto frame = static_cast<std::uint64_t>(std::llround(s * fps));
      index->data.keypoints.push_back({frame, frame * 100});
    }
    index->data.fps = index_fps;
    RawStream raw;
    raw.path = "/media/clip one.h264";
    raw.index = index;
    raw.fps = stream_fps;
    state().raw.set(std::move(raw));
    state().seek_target.set(std::nullopt);
    state().raw_reloading = false;
    state().seek_started.set(std::nullopt);
    fake.clear_log();
  }
  RawStream raw() {
    return state().raw.with([](const std::optional<RawStream>& r) { return *r; });
  }
};

TEST_F(RawSeek, ASeekReopensAtTheChosenKeyPoint) {
  struct Case {
    std::vector<double> keys;
    double time_pos;
    Args args;
    std::optional<double> chosen;  // seconds of the key point; none: nothing done
  };
  const std::vector<double> every_2s = {0, 2, 4};
  const Case cases[] = {
      // To a point: the key point closest to it, the earlier on a tie, whichever side of the
      // position it lies.
      {every_2s, 1, {"seek", "3.5", "absolute"}, 4},
      {every_2s, 1, {"seek", "2.9", "absolute"}, 2},
      {every_2s, 1, {"seek", "3", "absolute"}, 2},
      {every_2s, 3, {"seek", "2.5", "absolute"}, 2},
      {every_2s, 3, {"seek", "1.5", "absolute"}, 2},
      {every_2s, 3, {"seek", "1", "absolute"}, 0},
      {every_2s, 3, {"seek", "0.9", "absolute"}, 0},
      {{1, 2}, 3, {"seek", "0.5", "absolute"}, 1},
      {{1, 2}, 1.5, {"seek", "0.5", "absolute"}, 1},
      {every_2s, 2.5, {"seek", "1.99", "absolute"}, 2},
      {every_2s, 1.995, {"seek", "1.99", "absolute"}, 2},
      {every_2s, 4.5, {"seek", "3.9", "absolute"}, 4},
      {every_2s, 4.5, {"seek", "5", "absolute"}, 4},
      // Skips forwards: the key point ahead that lies closest to the target.
      {every_2s, 1, {"seek", "1"}, 2},
      // Skips backwards: the key point behind the position that lies closest to the target,
      // else the first.
      {every_2s, 3, {"seek", "-1"}, 2},
      {every_2s, 1.995, {"seek", "-0.005"}, 0},
      // A forward skip with nothing ahead of the position: no reopen.
      {every_2s, 4.5, {"seek", "0.5"}, std::nullopt},
      // No key points yet.
      {{}, 1, {"seek", "3", "absolute"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << joined(c.args) << " from " << c.time_pos);
    open_raw(c.keys);
    position(c.time_pos, std::nullopt);
    ASSERT_TRUE(run(c.args).ok());
    if (!c.chosen) {
      EXPECT_EQ(fake.log(), Lines{});
      EXPECT_EQ(raw().start_frame, 0u);
      EXPECT_FALSE(raw().reloaded_at);
      EXPECT_FALSE(state().raw_reloading);
      continue;
    }
    const auto frame = static_cast<std::uint64_t>(std::llround(*c.chosen * 25));
    const std::string skip =
        frame == 0 ? "" : ",skip_initial_bytes=" + numbers::integer(frame * 100);
    // The subtitles are shown as much later as the engine's clock now starts later.
    Lines sent;
    if (frame != 0) sent.push_back("sync: add sub-delay -" + numbers::plain_decimal(*c.chosen));
    sent.push_back("async: loadfile /media/clip one.h264 replace demuxer-lavf-o=[framerate=25/1" +
                   skip + "]");
    EXPECT_EQ(fake.log(), sent);
    EXPECT_EQ(raw().start_frame, frame);
    EXPECT_EQ(raw().subtitle_shift, *c.chosen);
    EXPECT_TRUE(raw().reloaded_at);
    EXPECT_EQ(state().seek_target.copy(), *c.chosen);
    EXPECT_TRUE(state().raw_reloading);
    EXPECT_TRUE(state().seek_started.copy());
  }
  // Raw seeks start no watchdog.
  EXPECT_EQ(state().seek_generation.load(), 0u);
}

// After each reopen the engine's subtitle delay is the page's less the key point's time; the
// page sees and sets its own delay.
TEST_F(RawSeek, TheSubtitlesKeepTimeWithEachReopenAndThePageKeepsItsDelay) {
  open_raw({0, 2, 4, 6});
  struct Step {
    double time_pos;
    Args args;
    Lines sent;
    double shift;
  };
  const Step steps[] = {
      {0.5, {"seek", "4", "absolute"}, {"sync: add sub-delay -4"}, 4},
      {4.5, {"set", "sub-delay", "0.5"}, {"async: set sub-delay -3.5"}, 4},
      {4.5, {"seek", "2", "absolute"}, {"sync: add sub-delay 2"}, 2},
      {2.5, {"set", "sub-delay", "-0.25"}, {"async: set sub-delay -2.25"}, 2},
      {2.5, {"seek", "6", "absolute"}, {"sync: add sub-delay -4"}, 6},
      {6.5, {"seek", "0", "absolute"}, {"sync: add sub-delay 6"}, 0},
      {0.5, {"set", "sub-delay", "0.5"}, {"async: set sub-delay 0.5"}, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(joined(step.args));
    position(step.time_pos, 8);
    fake.clear_log();
    ASSERT_TRUE(run(step.args).ok());
    Lines sent = fake.log();
    std::erase_if(sent, [](const std::string& line) { return line.find("loadfile") != line.npos; });
    EXPECT_EQ(sent, step.sent);
    EXPECT_EQ(raw().subtitle_shift, step.shift);
    state().raw_reloading = false;
  }
  // The engine's delay reaches the page with the shift added back.
  state().raw.with([](std::optional<RawStream>& r) { r->subtitle_shift = 6; });
  EXPECT_EQ(json::to_json(raw_subtitle_delay(state(), json::Value::floating(-5.5))), "0.5");
  EXPECT_EQ(json::to_json(raw_subtitle_delay(state(), json::Value())), "null");
  state().raw.set(std::nullopt);
  EXPECT_EQ(json::to_json(raw_subtitle_delay(state(), json::Value::floating(-5.5))), "-5.5");
}

TEST_F(RawSeek, TheIndexRateTimesKeyPointsAndTheStreamRateGoesToTheEngine) {
  // Key points at 0, 2 and 4 s at 50 frames/s (frames 0, 100, 200); the engine was given 30/1.
  open_raw({0, 2, 4}, FrameRate{50, 1}, FrameRate{30, 1});
  position(1, std::nullopt);
  ASSERT_TRUE(run({"seek", "3.5", "absolute"}).ok());
  // The engine's clock runs at the stream's rate: frame 200 is at 6.67 s there.
  EXPECT_EQ(fake.log(), (Lines{"sync: add sub-delay -6.666666666666667",
                               "async: loadfile /media/clip one.h264 replace "
                               "demuxer-lavf-o=[framerate=30/1,skip_initial_bytes=20000]"}));
  EXPECT_EQ(raw().start_frame, 200u);
  EXPECT_EQ(state().seek_target.copy(), 4);

  // Without a rate (or with a zero part) the index counts 25 frames/s.
  const std::optional<FrameRate> no_rates[] = {std::nullopt, FrameRate{0, 0}};
  for (const auto& none : no_rates) {
    open_raw({}, none);
    state().raw.with([](std::optional<RawStream>& r) {
      r->index->data.keypoints = {{0, 0}, {50, 7}, {100, 9}};
    });
    position(1, std::nullopt);
    ASSERT_TRUE(run({"seek", "2.9", "absolute"}).ok());
    EXPECT_EQ(raw().start_frame, 50u);
    EXPECT_EQ(state().seek_target.copy(), 2);
  }
}

TEST_F(RawSeek, AKeyFrameJumpRightAfterAReopenIsDropped) {
  struct Case {
    const char* amount;
    const char* mode;
    bool just_reopened;
    bool reopens;
  };
  // From 0 s in a 6 s stream, each a seek to 3 s.
  const Case cases[] = {
      {"3", "absolute+keyframes", true, false},
      {"50", "absolute-percent+keyframes", true, false},
      {"3", "absolute", true, true},
      {"3", "relative+keyframes", true, true},
      {"3", "absolute+keyframes", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << " just reopened " << c.just_reopened);
    open_raw({0, 2, 4});
    const auto reopened = std::chrono::steady_clock::now() - (c.just_reopened ? 0s : 1h);
    state().raw.with([&](std::optional<RawStream>& r) { r->reloaded_at = reopened; });
    position(0, 6);
    ASSERT_TRUE(run({"seek", c.amount, c.mode}).ok());
    EXPECT_EQ(!fake.log().empty(), c.reopens);
    EXPECT_EQ(raw().reloaded_at != reopened, c.reopens);
  }
}

// A click on the seek bar seeks to key frames at its press and exactly at its release, both to
// the point clicked: the stream is reopened once, at the key point nearest that point.
TEST_F(RawSeek, AClickOnTheSeekBarReopensOnceAtTheKeyPointNearestIt) {
  const std::pair<const char*, double> clicks[] = {
      {"1.990", 2}, {"5.200", 6}, {"9.400", 10}, {"10.800", 10}, {"13.900", 14}};
  for (const auto& [clicked, nearest] : clicks) {
    SCOPED_TRACE(clicked);
    open_raw({0, 2, 4, 6, 8, 10, 12, 14, 16});
    position(0, 18);
    ASSERT_TRUE(run({"seek", clicked, "absolute+keyframes"}).ok());
    ASSERT_TRUE(run({"seek", clicked, "absolute+exact"}).ok());
    EXPECT_EQ(raw().start_frame, static_cast<std::uint64_t>(nearest * 25));
    EXPECT_EQ(state().seek_target.copy(), nearest);
    EXPECT_EQ(std::ranges::count_if(fake.log(),
                                    [](const std::string& line) {
                                      return line.find("loadfile") != std::string::npos;
                                    }),
              1);
  }
}

TEST_F(RawSeek, AFrameBackStepSendsNothingAndTellsTheUser) {
  open_raw({0, 2, 4});
  position(3, std::nullopt);
  ASSERT_TRUE(run({"frame-back-step"}).ok());
  EXPECT_EQ(fake.log(), Lines{});
  EXPECT_EQ(fake.notices(), Lines{"Stepping back a frame isn't possible in raw video streams."});
  EXPECT_FALSE(state().seek_target.copy());
}

TEST_F(RawSeek, AnInFlightReopenIsTheBaseOfTheNextRelativeSeek) {
  open_raw({0, 2, 4, 6});
  position(0.5, std::nullopt);
  ASSERT_TRUE(run({"seek", "1.5"}).ok());  // 2.0: reopens at 2 s
  ASSERT_TRUE(run({"seek", "1.5"}).ok());  // from 2 s, 3.5: reopens at 4 s
  EXPECT_EQ(state().seek_target.copy(), 4);
  EXPECT_EQ(raw().start_frame, 100u);
}

TEST_F(RawSeek, AReopenTheEngineRefusesClearsTheReloadState) {
  open_raw({0, 2, 4});
  position(1, std::nullopt);
  fake.fail_commands("loadfile");
  EXPECT_EQ(run({"seek", "3.5", "absolute"}).error(),
            "loadfile /media/clip one.h264 replace "
            "demuxer-lavf-o=[framerate=25/1,skip_initial_bytes=10000]: "
            "fake failure");
  EXPECT_FALSE(state().raw_reloading);
  EXPECT_FALSE(state().seek_started.copy());
}

// The whole player on the real engine: a 20 s clip at 25 pictures a second, paused.
class PageSeeksOnTheEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::make_clip(media / "clip.mp4", 20));
    player.emplace((media / "clip.mp4").string());
    ASSERT_TRUE(player->recorder.wait_for("player://ready"));
    ASSERT_TRUE(run_player_command(player->state, {"set", "pause", "yes"}).ok());
  }

  // Sends the commands at once and waits for the position the page is told once they have
  // settled at `target` (at the restart the event loop clears the seek state, then tells the
  // position the engine came to); false when that never comes.
  bool settles_at(const std::vector<std::vector<std::string>>& commands, double target) {
    const auto sent = std::chrono::steady_clock::now();
    for (const auto& command : commands)
      EXPECT_TRUE(run_player_command(player->state, command).ok());
    return player->recorder
        .wait_for("player://prop",
                  [&](const testing::RecordedEvent& e) {
                    const json::Value value = e.value();
                    const json::Value* name = value.find("name");
                    const json::Value* position = value.find("value");
                    return e.at >= sent && name != nullptr && name->kind() == json::Kind::String &&
                           name->as_string() == "time-pos" && position != nullptr &&
                           position->is_number() &&
                           std::abs(position->number_as_double() - target) < 0.02;
                  })
        .has_value();
  }

  testing::TempDir media;
  std::optional<testing::TestPlayer> player;
};

TEST_F(PageSeeksOnTheEngine, TwoQuickRelativeSeeksAddUp) {
  ASSERT_TRUE(settles_at({{"seek", "0", "absolute+exact"}}, 0));
  EXPECT_TRUE(settles_at({{"seek", "5", "relative+exact"}, {"seek", "5", "relative+exact"}}, 10));
  EXPECT_EQ(player->recorder.named("player://command-error").size(), 0u);
}

// The engine drops a step back that comes while it still decodes the one before: each of quick
// presses of "," moves one picture all the same, and a seek drops the steps still waiting.
TEST_F(PageSeeksOnTheEngine, EachOfQuickStepsBackMovesOnePicture) {
  constexpr double kFrame = 0.04;
  ASSERT_TRUE(settles_at({{"seek", "10", "absolute+exact"}}, 10));
  const std::vector<std::string> back = {"frame-back-step"};
  EXPECT_TRUE(settles_at({back, back, back}, 10 - 3 * kFrame));
  EXPECT_TRUE(settles_at({back}, 10 - 4 * kFrame));
  EXPECT_TRUE(settles_at({back, back, back, {"seek", "5", "absolute+exact"}}, 5));
  // The steps after the seek step from where it landed.
  EXPECT_TRUE(settles_at({back, back}, 5 - 2 * kFrame));
  EXPECT_NEAR(cached_time_and_duration(*player->state).time_pos, 5 - 2 * kFrame, 0.02);
  EXPECT_EQ(player->recorder.named("player://command-error").size(), 0u);
}

}  // namespace
}  // namespace zuvan
