// The event loop against an engine stand-in whose events the test queues: which file a
// restart or an end-of-file error belongs to while opens overlap.
#include "engine/event_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "core/join_handle.h"
#include "player/open_file.h"
#include "support/fake_engine.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;

// The event loop running on the recording engine, and a file "new.mp4" to open.
class EventLoopOnFake : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.ok());
    testing::write_file(tmp / "new.mp4", "x");
    fake.state->event_thread_done.set(done);
    ASSERT_TRUE(start_event_loop(fake.state, fake.app, fake.state->engine, done).ok());
    running = true;
  }
  void TearDown() override { stop(); }

  // The engine shuts down; the loop ends and destroys it.
  void stop() {
    if (!std::exchange(running, false)) return;
    fake.push_event(MPV_EVENT_SHUTDOWN);
    EXPECT_TRUE(done->wait_for(testing::kStuckLimit));
  }
  std::string new_file() const { return (tmp / "new.mp4").string(); }

  // Opens "new.mp4" and waits for the neighbours that its folder scan, on a thread of the
  // player's, sends once it has looked at the folder.
  void open_new_file() {
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(load_file(fake.state, new_file(), false).ok());
    ASSERT_TRUE(fake.recorder.wait_for("player://neighbors", [&](const testing::RecordedEvent& e) {
      return e.at >= opened;
    })) << "the neighbours never came";
  }

  testing::FakeEngine fake;
  testing::TempDir tmp;
  std::shared_ptr<OneShot> done = std::make_shared<OneShot>();
  bool running = false;
};

TEST_F(EventLoopOnFake, RestartsAndErrorsOfAFileBeingLeftAreNotTheNewOpens) {
  // The open sends its load request; until its reply arrives, events are the old file's.
  ASSERT_NO_FATAL_FAILURE(open_new_file());
  const std::uint64_t load_reply = fake.state->next_reply_id.load() - 1;
  ASSERT_EQ(fake.state->pending_commands.copy().at(load_reply), "loadfile");
  fake.push_event(MPV_EVENT_PLAYBACK_RESTART);
  fake.push_event(MPV_EVENT_END_FILE, 0, MPV_ERROR_LOADING_FAILED, /*entry=*/1,
                  MPV_END_FILE_REASON_ERROR);
  // The loop takes events in order: once a later file start is reported, both were handled.
  fake.push_event(MPV_EVENT_START_FILE, 0, 0, /*entry=*/2);
  ASSERT_TRUE(fake.recorder.wait_for("player://file-start", nullptr));
  EXPECT_TRUE(fake.recorder.named("player://ready").empty());
  EXPECT_TRUE(fake.recorder.named("player://error").empty());
  EXPECT_TRUE(fake.state->awaiting_first_frame);

  // The reply names the new entry (2): an error of entry 1 is still not the new open's.
  fake.push_event(MPV_EVENT_COMMAND_REPLY, load_reply, 0, /*entry=*/2);
  fake.push_event(MPV_EVENT_END_FILE, 0, MPV_ERROR_LOADING_FAILED, /*entry=*/1,
                  MPV_END_FILE_REASON_ERROR);
  fake.push_event(MPV_EVENT_PLAYBACK_RESTART);
  auto ready = fake.recorder.wait_for("player://ready", nullptr);
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->value().find("path")->as_string(), new_file());
  EXPECT_TRUE(fake.recorder.named("player://error").empty());

  // An error of the new entry is reported.
  fake.push_event(MPV_EVENT_END_FILE, 0, MPV_ERROR_UNKNOWN_FORMAT, /*entry=*/2,
                  MPV_END_FILE_REASON_ERROR);
  auto error = fake.recorder.wait_for("player://error", nullptr);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->value().find("path")->as_string(), new_file());

  stop();
  EXPECT_TRUE(fake.recorder.wait_for("player://engine-stopped", nullptr));
}

// The engine answers a load request at once and leaves the file it plays later: a restart of
// that file after the answer, before the new entry has started, is not the new open's first
// frame (taken for it, the open was reported ready while the engine still played the file
// left, and that file's resume entry was written over with none).
TEST_F(EventLoopOnFake, ARestartOfTheFileBeingLeftAfterTheAnswerIsNotTheNewOpens) {
  fake.push_event(MPV_EVENT_START_FILE, 0, 0, /*entry=*/1);
  ASSERT_TRUE(fake.recorder.wait_for("player://file-start", nullptr));
  ASSERT_NO_FATAL_FAILURE(open_new_file());
  const std::uint64_t load_reply = fake.state->next_reply_id.load() - 1;
  fake.recorder.clear();
  fake.push_event(MPV_EVENT_COMMAND_REPLY, load_reply, 0, /*entry=*/2);
  fake.push_event(MPV_EVENT_PLAYBACK_RESTART);
  fake.push_event(MPV_EVENT_START_FILE, 0, 0, /*entry=*/2);
  // The loop takes events in order: once the new file's start is reported, the restart was
  // handled.
  ASSERT_TRUE(fake.recorder.wait_for("player://file-start", nullptr));
  EXPECT_TRUE(fake.recorder.named("player://ready").empty());
  EXPECT_TRUE(fake.state->awaiting_first_frame);

  fake.push_event(MPV_EVENT_PLAYBACK_RESTART);
  auto ready = fake.recorder.wait_for("player://ready", nullptr);
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->value().find("path")->as_string(), new_file());
}

// A subtitle reaching the engine while it loads a file freezes it: an add waits until the
// newest load request's file has loaded, whichever of the request's reply and the load comes
// first, and gives up without sending when the load does not end in its time.
TEST_F(EventLoopOnFake, ASubtitleIsHeldUntilTheNewestFileHasLoaded) {
  const std::vector<std::string> add = {"sub-add", "/s.srt", "select"};
  const auto adds_sent = [&] {
    const auto log = fake.log();
    return std::count(log.begin(), log.end(), "sync: sub-add /s.srt select");
  };

  for (const bool reply_first : {true, false}) {
    SCOPED_TRACE(reply_first ? "reply first" : "loaded first");
    ASSERT_NO_FATAL_FAILURE(open_new_file());
    const std::uint64_t reply = fake.state->next_reply_id.load() - 1;
    const std::int64_t entry = reply_first ? 7 : 8;
    const auto before = adds_sent();
    EXPECT_FALSE(engine_command_once_loaded(*fake.state, *fake.state->engine, add, 100ms));
    EXPECT_EQ(adds_sent(), before);

    std::optional<Status> added;
    std::thread adder([&] {
      added =
          engine_command_once_loaded(*fake.state, *fake.state->engine, add, testing::kStuckLimit);
    });
    if (reply_first) fake.push_event(MPV_EVENT_COMMAND_REPLY, reply, 0, entry);
    fake.push_event(MPV_EVENT_START_FILE, 0, 0, entry);
    fake.push_event(MPV_EVENT_FILE_LOADED);
    if (!reply_first) fake.push_event(MPV_EVENT_COMMAND_REPLY, reply, 0, entry);
    adder.join();
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->ok());
    EXPECT_EQ(adds_sent(), before + 1);
  }
}

}  // namespace
}  // namespace zuvan
