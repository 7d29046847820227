#include "engine/player_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/engine_options.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

TEST(PlayerState, InitialValues) {
  auto state = new_player_state(error("could not load x"), {}, "/data", Settings{});
  EXPECT_FALSE(state->engine);
  EXPECT_EQ(state->engine_error.copy(), "could not load x");
  EXPECT_EQ(state->hr_seek_offset.copy(), "0");
  EXPECT_EQ(state->next_reply_id.load(), 1000u);
  EXPECT_EQ(state->audio_status.copy().kind, StartupAudioStatus::Kind::Unchecked);
  EXPECT_EQ(state->launcher_progress.copy().state, 255);
  EXPECT_FALSE(state->app.get());
  EXPECT_EQ(state->data_dir, "/data");
}

TEST(PlayerState, StartupHandlesReplaceWithoutJoining) {
  auto state = new_player_state(error("x"), {}, "/data", Settings{});
  // The released thread is joined by the state's threads once it ends.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto slow = spawn_joinable<ReadAheadResult>([release] {
    while (!*release)
      std::this_thread::yield();
    return ReadAheadResult();
  });
  ASSERT_TRUE(slow.ok());
  store_startup_handles(*state, {StartupAudioStatus::Kind::NotSaved, {}}, std::move(slow).value());
  // A second store hands the first thread to the state without waiting for it.
  auto quick = spawn_joinable<ReadAheadResult>([] {
    return ReadAheadResult(ScannedNeighbors{"/v/a.mp4", {"/v/0.mp4", std::nullopt}});
  });
  ASSERT_TRUE(quick.ok());
  store_startup_handles(*state, {StartupAudioStatus::Kind::Applied, "pulse/x"},
                        std::move(quick).value());
  *release = true;
  EXPECT_EQ(state->audio_status.copy(),
            (StartupAudioStatus{StartupAudioStatus::Kind::Applied, "pulse/x"}));
  auto scanned = state->previous_scan.with([](auto& slot) { return slot->join(); });
  ASSERT_TRUE(scanned.ok());
  ASSERT_TRUE(scanned->has_value());
  EXPECT_EQ((*scanned)->path, "/v/a.mp4");
}

TEST(PlayerState, LoadedEngineStartsWithLoaderWarnings) {
  testing::TempDir tmp;
  auto loaded = create_player_engine(tmp.path(), Settings{}, headless_engine_profile());
  ASSERT_TRUE(loaded.engine.ok());
  auto state = new_player_state(std::move(loaded.engine), {"option a=b: option not found"},
                                tmp.path(), Settings{});
  EXPECT_TRUE(state->engine);
  EXPECT_FALSE(state->engine_error.copy());
  EXPECT_EQ(state->warnings.copy(), std::vector<std::string>{"option a=b: option not found"});
}

}  // namespace
}  // namespace zuvan
