// A player state whose engine is the recording stand-in library (fixtures/
// fake_mpv_recording.cpp): commands are logged instead of played, property texts and failing
// commands are set by the test, and notices go to an event recorder.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/join_handle.h"
#include "engine/engine_api.h"
#include "engine/player_state.h"
#include "headless/headless_shell.h"
#include "player/open_file.h"
#include "player/player_reactions.h"
#include "support/recorder.h"
#include "support/test_home.h"
#include "support/waits.h"

namespace zuvan::testing {

class FakeEngine {
 public:
  FakeEngine() {
    auto api = load_engine(FAKE_MPV_RECORDING);
    if (!api.ok()) {
      ADD_FAILURE() << api.error();
      return;
    }
    handle_ = *(*api)->with_handle([](mpv_handle* h) { return static_cast<void*>(h); });
    // The library stays loaded while the engine lives; this only finds it again.
    void* library = ::dlopen(FAKE_MPV_RECORDING, RTLD_NOW | RTLD_NOLOAD);
    set_property_ =
        reinterpret_cast<decltype(set_property_)>(::dlsym(library, "fake_mpv_set_property"));
    fail_commands_ =
        reinterpret_cast<decltype(fail_commands_)>(::dlsym(library, "fake_mpv_fail_commands"));
    on_async_ =
        reinterpret_cast<decltype(on_async_)>(::dlsym(library, "fake_mpv_on_command_async"));
    before_command_ =
        reinterpret_cast<decltype(before_command_)>(::dlsym(library, "fake_mpv_before_command"));
    set_hang_ = reinterpret_cast<decltype(set_hang_)>(::dlsym(library, "fake_mpv_set_hang"));
    log_ = reinterpret_cast<decltype(log_)>(::dlsym(library, "fake_mpv_log"));
    clear_log_ = reinterpret_cast<decltype(clear_log_)>(::dlsym(library, "fake_mpv_clear_log"));
    push_event_ = reinterpret_cast<decltype(push_event_)>(::dlsym(library, "fake_mpv_push_event"));
    ::dlclose(library);
    state = new_player_state(std::move(api).value(), {}, testing::unusable_folder(), Settings{});
    state->engine_initialized = true;
    register_player_reactions(*state);
    app = std::make_shared<HeadlessApp>(recorder.sink());
    state->app.set(app);
  }

  // The player's and the shell's threads end before the recorder they send to.
  ~FakeEngine() {
    if (state) state->threads.stop_and_join();
    if (app) app->stop();
  }

  bool ok() const { return state && log_ != nullptr; }

  // Sets the text the engine gives for a property; "unreadable" removes it.
  void set_property(const std::string& name, const std::string& value) {
    set_property_(handle_, name.c_str(), value.c_str());
  }
  void make_unreadable(const std::string& name) { set_property_(handle_, name.c_str(), nullptr); }
  // Commands whose text (arguments joined by blanks) starts with `prefix` fail.
  void fail_commands(const std::string& prefix) { fail_commands_(handle_, prefix.c_str(), -12); }
  void on_command_async(void (*hook)(void*), void* data) { on_async_(handle_, hook, data); }
  // Runs `hook(data)` once, before the first command starting with `prefix` is answered.
  void before_command(const std::string& prefix, void (*hook)(void*), void* data) {
    before_command_(handle_, prefix.c_str(), hook, data);
  }

  // A stuck engine: commands and property reads wait until it is switched off again.
  void hang(bool on) { set_hang_(handle_, on ? 1 : 0); }

  // "sync: ARGS" for a waited-for command, "async: ARGS" for a queued one.
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::istringstream in(log_(handle_));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
  void clear_log() { clear_log_(handle_); }

  // Queues an event for the engine's event wait (entry: the playlist entry a command reply or
  // an end of file names; reason: an end of file's).
  void push_event(mpv_event_id id, std::uint64_t reply = 0, int error = 0, std::int64_t entry = 0,
                  mpv_end_file_reason reason = MPV_END_FILE_REASON_EOF) {
    push_event_(handle_, id, reply, error, entry, reason);
  }

  // The texts of the "player://notice" events sent so far.
  std::vector<std::string> notices() const {
    std::vector<std::string> out;
    for (const auto& e : recorder.named("player://notice")) {
      const auto v = e.value();
      out.push_back(v.kind() == json::Kind::String ? v.as_string() : e.payload);
    }
    return out;
  }

  EventRecorder recorder;
  std::shared_ptr<HeadlessApp> app;
  std::shared_ptr<PlayerState> state;

 private:
  void* handle_ = nullptr;
  void (*set_property_)(void*, const char*, const char*) = nullptr;
  void (*fail_commands_)(void*, const char*, int) = nullptr;
  void (*on_async_)(void*, void (*)(void*), void*) = nullptr;
  void (*before_command_)(void*, const char*, void (*)(void*), void*) = nullptr;
  void (*set_hang_)(void*, int) = nullptr;
  const char* (*log_)(void*) = nullptr;
  void (*clear_log_)(void*) = nullptr;
  void (*push_event_)(void*, int, std::uint64_t, int, std::int64_t, int) = nullptr;
};

// An open of `path` on a thread of its own, started by a test from inside a hook of the
// engine or the page while another open or an index build is at a chosen step: it is given
// up to 1 s to run through, unless it waits for the step the hook holds up.
struct OpenOnTheSide {
  std::shared_ptr<PlayerState> state;
  std::string path;
  std::thread thread;
  OneShot done;

  void start_and_wait() {
    thread = std::thread([this] {
      EXPECT_TRUE(load_file(state, path, false).ok());
      done.set();
    });
    (void)done.wait_for(std::chrono::seconds(1));
  }
  // Waits for the open and lets go of the state.
  void finish() {
    if (thread.joinable()) thread.join();
    state.reset();
  }
};

// Waits until every thread of the player's has ended (a seek's watchdog, an index build, a
// scan, an open of a later launch) and joins them; false once the test is stuck.
inline bool join_player_threads(PlayerState& state) {
  return state.threads.join_until(std::chrono::steady_clock::now() + kStuckLimit).empty();
}

}  // namespace zuvan::testing
