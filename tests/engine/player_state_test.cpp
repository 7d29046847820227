/*
 * Tests the shared player state in four ways: the start values new_player_state gives,
 * store_startup_handles replacing the startup read-ahead thread without waiting for it, the loader
 * warnings carried in beside a loaded engine, and, where kLockOrderChecked holds, lock-rank
 * checking that aborts and names both locks. Each test builds its own state. The loaded-engine
 * test starts a real engine in a temporary folder, and the others build the state from an error()
 * in place of an engine. In the lock test, the death cases run first, and a nested scope then
 * holds the order that passes.
 */
#include "engine/player_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/engine_options.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

TEST(PlayerState, InitialValues) {
  // Built from an error, the state holds no engine and keeps the error text as engine_error; the
  // other fields are checked against the values new_player_state sets.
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
  // This thread spins until release is set, so it is still running when the second store replaces
  // it; a store that joined it would hang the test here.
  auto slow = spawn_joinable<ReadAheadResult>([release] {
    while (!*release)
      std::this_thread::yield();
    return ReadAheadResult();
  });
  ASSERT_TRUE(slow.ok());
  // The read-ahead handle is moved in, so the state owns the thread from here on.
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
  // previous_scan now holds the quick thread; join yields its ReadAheadResult, the scanned
  // neighbours of /v/a.mp4.
  auto scanned = state->previous_scan.with([](auto& slot) { return slot->join(); });
  ASSERT_TRUE(scanned.ok());
  ASSERT_TRUE(scanned->has_value());
  EXPECT_EQ((*scanned)->path, "/v/a.mp4");
}

TEST(PlayerState, LoadedEngineStartsWithLoaderWarnings) {
  testing::TempDir tmp;
  auto loaded = create_player_engine(tmp.path(), Settings{}, headless_engine_profile());
  ASSERT_TRUE(loaded.engine.ok());
  // The loader's warnings reach the state's warnings unchanged, and with an engine present
  // engine_error stays empty.
  auto state = new_player_state(std::move(loaded.engine), {"option a=b: option not found"},
                                tmp.path(), Settings{});
  EXPECT_TRUE(state->engine);
  EXPECT_FALSE(state->engine_error.copy());
  EXPECT_EQ(state->warnings.copy(), std::vector<std::string>{"option a=b: option not found"});
}

// Two of the state's locks taken against their ranks end the program in the builds that check
// the order, naming both, where a user would meet a deadlock some day.
TEST(PlayerStateDeathTest, LocksTakenOutOfOrderAbortWhereChecked) {
  if (!kLockOrderChecked) GTEST_SKIP() << "the lock order is checked in debug builds only";
  // The threadsafe style re-runs the test binary for each death check, so the child builds its own
  // state rather than inheriting the parent's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto state = new_player_state(error("x"), {}, "/data", Settings{});
  PlayerState& s = *state;
  struct Case {
    const char* what;
    std::function<void()> take;
    const char* fault;
  };
  // Each case takes a second lock while an earlier one is still held, against the ranks, and
  // expects the abort text in the form "X taken while Y is held".
  const Case cases[] = {
      {"a group the snapshot takes earlier",
       [&] { s.props.with([&](auto&) { (void)s.engine_error.copy(); }); },
       "engine_error taken while props is held"},
      {"the raw slot before the properties", [&] { s.raw.with([&](auto&) { s.props.set({}); }); },
       "props taken while raw is held"},
      {"the open lock under a filter chain",
       [&] {
         // af_chain and open_lock are plain mutexes taken through lock_guard, while the other
         // members are reached through with, copy, set or lock.
         std::lock_guard chain(s.af_chain);
         std::lock_guard open(s.open_lock);
       },
       "open_lock taken while af_chain is held"},
      {"both filter chains",
       [&] {
         std::lock_guard chain(s.af_chain);
         (void)s.video_filters.copy();
       },
       "video_filters taken while af_chain is held"},
      {"a group under one taken last",
       [&] { s.load_tracking.with([&](auto&) { (void)s.seek_target.copy(); }); },
       "seek_target taken while load_tracking is held"},
      {"a group under one held over file writes",
       [&] { s.kept_resume_entries.with([&](auto&) { (void)s.marks.copy(); }); },
       "marks taken while kept_resume_entries is held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each take runs in a child process, so the parent's locks stay free for the passing order
    // below.
    EXPECT_DEATH(c.take(), c.fault);
  }
  // The snapshot's order, and the open's, pass.
  {
    // The passing order holds open_lock, then af_chain, engine_error, props and raw all at once,
    // with seek_target taken last.
    std::lock_guard open(s.open_lock);
    std::lock_guard chain(s.af_chain);
    auto error_lock = s.engine_error.lock();
    auto props_lock = s.props.lock();
    auto raw_lock = s.raw.lock();
    s.seek_target.set(1.0);
  }
  // The guards were released at the end of the block, so copy can take seek_target again.
  EXPECT_EQ(s.seek_target.copy(), 1.0);
}

}  // namespace
}  // namespace zuvan
