// The event loop against an engine stand-in whose events the test queues: which file a
// restart or an end-of-file error belongs to while opens overlap.
#include "engine/event_loop.h"

#include <gtest/gtest.h>

#include "core/join_handle.h"
#include "engine/open_file.h"
#include "support/fake_engine.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;

TEST(EventLoop, RestartsAndErrorsOfAFileBeingLeftAreNotTheNewOpens) {
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  testing::TempDir tmp;
  testing::write_file(tmp / "new.mp4", "x");
  auto done = std::make_shared<OneShot>();
  fake.state->event_thread_done.set(done);
  ASSERT_TRUE(start_event_loop(fake.state, fake.app, fake.state->engine, done).ok());

  // The open sends its load request; until its reply arrives, events are the old file's.
  ASSERT_TRUE(load_file(fake.state, (tmp / "new.mp4").string(), false).ok());
  const std::uint64_t load_reply = fake.state->next_reply_id.load() - 1;
  ASSERT_EQ(fake.state->pending_commands.copy().at(load_reply), "loadfile");
  fake.push_event(MPV_EVENT_PLAYBACK_RESTART);
  fake.push_event(MPV_EVENT_END_FILE, 0, MPV_ERROR_LOADING_FAILED, /*entry=*/1,
                  MPV_END_FILE_REASON_ERROR);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(fake.recorder.named("player://ready").empty());
  EXPECT_TRUE(fake.recorder.named("player://error").empty());
  EXPECT_TRUE(fake.state->awaiting_first_frame);

  // The reply names the new entry (2): an error of entry 1 is still not the new open's.
  fake.push_event(MPV_EVENT_COMMAND_REPLY, load_reply, 0, /*entry=*/2);
  fake.push_event(MPV_EVENT_END_FILE, 0, MPV_ERROR_LOADING_FAILED, /*entry=*/1,
                  MPV_END_FILE_REASON_ERROR);
  fake.push_event(MPV_EVENT_PLAYBACK_RESTART);
  auto ready = fake.recorder.wait_for("player://ready", nullptr, 5s);
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->value().find("path")->as_string(), (tmp / "new.mp4").string());
  EXPECT_TRUE(fake.recorder.named("player://error").empty());

  // An error of the new entry is reported.
  fake.push_event(MPV_EVENT_END_FILE, 0, MPV_ERROR_UNKNOWN_FORMAT, /*entry=*/2,
                  MPV_END_FILE_REASON_ERROR);
  auto error = fake.recorder.wait_for("player://error", nullptr, 5s);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->value().find("path")->as_string(), (tmp / "new.mp4").string());

  fake.push_event(MPV_EVENT_SHUTDOWN);
  EXPECT_TRUE(done->wait_for(5s));
  EXPECT_TRUE(fake.recorder.wait_for("player://engine-stopped", nullptr, 5s));
}

}  // namespace
}  // namespace zuvan
