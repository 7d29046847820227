// A whole player on the real engine with null outputs and the headless shell, as the
// program starts it, for integration tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "commands/dispatcher.h"
#include "commands/mini_state.h"
#include "commands/program_threads.h"
#include "editor/edit_state.h"
#include "engine/engine_calls.h"
#include "engine/engine_options.h"
#include "engine/player_state.h"
#include "headless/headless_shell.h"
#include "player/player_start.h"
#include "support/recorder.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan::testing {

class TestPlayer {
 public:
  // The data folder is a new one unless `data_dir` names one (to share it between players).
  explicit TestPlayer(std::optional<std::string> start_file = std::nullopt,
                      Settings settings = Settings{}, std::filesystem::path data_dir = {},
                      const EngineProfile& profile = headless_engine_profile()) {
    data_dir_ = data_dir.empty() ? dir_ / "data" : std::move(data_dir);
    auto loaded = create_player_engine(data_dir_, settings, profile);
    state = new_player_state(std::move(loaded.engine), loaded.warnings, data_dir_, settings);
    store_startup_handles(*state, loaded.audio_status, std::nullopt);
    app = std::make_shared<HeadlessApp>(recorder.sink());
    app->states().player.set(state);
    app->states().mini.set(std::make_shared<MiniState>());
    app->states().edit.set(std::make_shared<EditState>());
    start_player(nullptr, true, app, std::move(start_file), state);
    event_thread_done_ = state->event_thread_done.copy();
  }

  // Ends as the program does: the engine quits, then every thread of the program is stopped
  // and joined, so that none runs on into this player's recorder after it has gone.
  ~TestPlayer() {
    quit();
    const auto running = stop_program_threads(*app, std::chrono::steady_clock::now() + kStuckLimit);
    EXPECT_TRUE(running.empty()) << "threads still running at the player's end: "
                                 << ::testing::PrintToString(running);
    app->stop();
  }

  // Runs a command's body as the dispatcher's task would, on this thread.
  Answer command(const std::string& name, const std::string& args_json = "{}") {
    auto args = json::parse(args_json);
    return run_command_body(
        Call{name, args ? std::move(args).value() : json::Value(), app, nullptr});
  }

  // Sends "quit" and waits for the event loop to end, also after a close request whose quit
  // stopped waiting for it (the program's quit waits only a while): its last events go to
  // this player's recorder.
  bool quit() {
    if (state->engine) (void)engine_command(*state->engine, {"quit"});
    return !event_thread_done_ || event_thread_done_->wait_for(kStuckLimit);
  }

  const std::filesystem::path& data_dir() const { return data_dir_; }
  const TempDir& dir() const { return dir_; }

  EventRecorder recorder;
  std::shared_ptr<HeadlessApp> app;
  std::shared_ptr<PlayerState> state;

 private:
  TempDir dir_;
  std::filesystem::path data_dir_;
  std::shared_ptr<OneShot> event_thread_done_;  // none when the engine did not start
};

}  // namespace zuvan::testing
