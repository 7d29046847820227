#include "engine/event_loop.h"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>

#include "core/clock.h"
#include "core/json_writer.h"
#include "core/text.h"
#include "core/utf8.h"
#include "engine/engine_calls.h"
#include "engine/events.h"
#include "engine/load_tracking.h"
#include "engine/player_hooks.h"
#include "engine/player_state.h"
#include "engine/property_cache.h"
#include "engine/property_names.h"
#include "engine/raw_times.h"
#include "engine/time_pos_throttle.h"
#include "shell/app_handle.h"

namespace zuvan {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSeekSettle = std::chrono::milliseconds(1500);

// Elapsed time since `since`; a clock that reads earlier counts as 0.
Clock::duration elapsed_since(Clock::time_point since) {
  const auto now = Clock::now();
  return now > since ? now - since : Clock::duration::zero();
}

json::Value number_or_null(double d) {
  return std::isfinite(d) ? json::Value::floating(d) : json::Value();
}

class Loop {
 public:
  Loop(const std::shared_ptr<PlayerState>& state, AppHandle& app, EngineApi& engine)
      : owner_(state), state_(*state), app_(app), engine_(engine) {}

  void run() {
    while (true) {
      mpv_handle* handle = engine_.handle_for_event_wait();
      if (handle == nullptr) break;
      const mpv_event* e = engine_.mpv_wait_event(handle, throttle_.wait_seconds());
      if (e == nullptr || e->event_id == MPV_EVENT_SHUTDOWN) break;
      dispatch(*e);
    }
  }

 private:
  void dispatch(const mpv_event& e) {
    switch (e.event_id) {
      case MPV_EVENT_PROPERTY_CHANGE:
        if (e.data != nullptr) property_change(*static_cast<const mpv_event_property*>(e.data));
        break;
      case MPV_EVENT_NONE:
        flush_held();
        break;
      case MPV_EVENT_COMMAND_REPLY:
        command_reply(e);
        break;
      case MPV_EVENT_START_FILE:
        started_entry_.reset();
        if (e.data != nullptr) {
          started_entry_ = static_cast<const mpv_event_start_file*>(e.data)->playlist_entry_id;
        }
        if (!state_.raw_reloading) {
          hooks().file_started(state_);
          app_.emit(events::kFileStart, "null");
        }
        break;
      case MPV_EVENT_END_FILE:
        if (e.data != nullptr) end_file(*static_cast<const mpv_event_end_file*>(e.data));
        break;
      case MPV_EVENT_FILE_LOADED:
        file_loaded();
        break;
      case MPV_EVENT_SEEK:
        throttle_.pass_next(true);
        break;
      case MPV_EVENT_PLAYBACK_RESTART:
        restart();
        break;
      default:
        break;
    }
  }

  void send_time_pos(json::Value value) {
    throttle_.note_sent();
    emit_prop(app_, property::kTimePos, value);
  }

  void flush_held() {
    auto value = throttle_.take_held();
    if (!value || seek_settling(state_)) return;
    send_time_pos(std::move(*value));
  }

  const PlayerHooks& hooks() const { return *state_.hooks.load(); }

  // A change of an observed property, as its row says (engine/property_names.h): what the loop
  // does with it, then the player's reaction.
  void property_change(const mpv_event_property& p) {
    const std::string name = utf8::to_valid(p.name != nullptr ? p.name : "");
    const PropertyRow* row = find_property(name);
    const PropertyReaction* player =
        row != nullptr && row->player_reacts ? find_reaction(hooks(), name) : nullptr;
    const LoopReaction loop = row != nullptr ? row->loop : LoopReaction::Keep;
    if (loop == LoopReaction::ToPlayer) {
      if (player != nullptr && player->take != nullptr) player->take(state_, app_, p);
      return;
    }
    json::Value value = property_value(name, p.format, p.data);
    switch (loop) {
      case LoopReaction::Position:
        return time_pos(name, std::move(value));
      case LoopReaction::Length:
        return duration_change(std::move(value));
      case LoopReaction::SubtitleDelay:
        value = raw_subtitle_delay(state_, std::move(value));
        break;
      case LoopReaction::Keep:
      case LoopReaction::ToPlayer:
        break;
    }
    keep(name, value);
    if (player != nullptr && player->kept != nullptr) player->kept(state_, value);
    emit_prop(app_, name, value);
  }

  void keep(const std::string& name, const json::Value& value) {
    state_.props.with([&](PropertyCache& props) { props.set(name, value); });
  }

  // The position, plus a reopened raw stream's offset; held back while a seek settles, and
  // sent through the throttle.
  void time_pos(const std::string& name, json::Value read) {
    json::Value value = raw_time_offset(state_, std::move(read));
    keep(name, value);
    if (!value.is_number()) return emit_prop(app_, name, value);
    if (seek_settling(state_)) return;
    hooks().progress_changed(state_, false);
    hooks().position_reported(owner_, value.number_as_double());
    if (auto now = throttle_.offer(std::move(value))) emit_prop(app_, name, *now);
  }

  // A raw stream's length is its index's (null until the index is complete), not the
  // engine's guess. Stored and sent under the props lock, as the index build's final length
  // is, so that an older value never overtakes a newer one.
  void duration_change(json::Value value) {
    state_.props.with([&](PropertyCache& props) {
      if (auto raw = raw_stream_duration_value(state_)) value = std::move(*raw);
      props.set(property::kDuration, value);
      emit_prop(app_, property::kDuration, value);
    });
    hooks().progress_changed(state_, false);
  }

  void command_reply(const mpv_event& e) {
    const std::string name = state_.pending_commands.with([&](auto& pending) {
      std::string found;
      if (auto it = pending.find(e.reply_userdata); it != pending.end()) {
        found = std::move(it->second);
        pending.erase(it);
      }
      return found;
    });
    if (name == "loadfile")
      note_load_reply(state_, e.error >= 0 ? load_reply_entry(e) : std::nullopt);
    if (e.error >= 0) return;
    if (name == "seek" || name == "frame-back-step") {
      state_.seek_started.set(std::nullopt);
      state_.seek_target.set(std::nullopt);
    }
    // No restart comes for a back step the engine refused: the steps waiting for it go too.
    if (name == "frame-back-step") state_.back_steps.set({});
    if (name == "loadfile") return;  // reported by the end of the file
    emit_command_error(app_,
                       {std::string(name), engine_error_text(engine_.mpv_error_string, e.error)});
  }

  void end_file(const mpv_event_end_file& f) {
    // A file that ended while it loaded may have had its resume entry taken.
    hooks().resume_entries_taken(state_);
    note_load_settled(state_, f.playlist_entry_id);
    if (f.reason != MPV_END_FILE_REASON_ERROR) return;
    // An error of an entry other than the current open's belongs to a file already left.
    if (!is_current_entry(state_, f.playlist_entry_id)) return;
    state_.awaiting_first_frame = false;
    state_.raw_reloading = false;
    const std::string detail = engine_error_text(engine_.mpv_error_string, f.error);
    const PlaybackError error{state_.opening.copy(), end_file_message(detail), detail};
    state_.last_error.set(error);
    state_.launch_changed.notify();
    hooks().open_failed(state_, app_);
    emit_error(app_, error);
  }

  void file_loaded() {
    // The engine has read the file's resume entry and taken it out of its store: it goes
    // back at once, so that a crash loses no more than this run's position.
    hooks().resume_entries_taken(state_);
    note_load_settled(state_, started_entry_);
    const auto subs = state_.raw.with([](const std::optional<RawStream>& raw) {
      return raw ? std::optional(raw->subs) : std::nullopt;
    });
    if (subs) {
      // The stream's demuxer options (its rate, the bytes a reopen skips) came with its load
      // request and would apply to the subtitle files added to it as well.
      (void)engine_command(engine_, {"set", "file-local-options/demuxer-lavf-o", ""});
    }
    if (state_.raw_reloading) {
      const std::vector<std::string> paths = subs.value_or(std::vector<std::string>{});
      for (std::size_t i = 0; i < paths.size(); ++i) {
        (void)engine_command(engine_,
                             {"sub-add", paths[i], i + 1 == paths.size() ? "select" : "auto"});
      }
      return;
    }
    state_.marks.with([](TimingMarks& m) { m.file_loaded = now_ms(); });
    hooks().file_loaded(state_);
  }

  void restart() {
    hooks().playback_restarted(state_);
    state_.seek_target.set(std::nullopt);
    state_.restart_generation = 0;
    state_.raw_reloading = false;
    const auto seek = state_.seek_started.with(
        [](auto& started) { return std::exchange(started, std::nullopt); });
    if (seek) {
      const auto position = engine_get_property_number(engine_, property::kTimePos);
      json::Value value =
          raw_time_offset(state_, position ? number_or_null(*position) : json::Value());
      state_.props.with([&](PropertyCache& props) { props.set(property::kTimePos, value); });
      send_time_pos(std::move(value));
      hooks().progress_changed(state_, true);
      throttle_.pass_next(false);
    } else {
      throttle_.pass_next(true);
    }
    // Until the newest load request's file has started, a restart belongs to a file that is
    // being left: it is not the new open's first frame.
    if (newest_load_started(state_, started_entry_) &&
        state_.awaiting_first_frame.exchange(false)) {
      hooks().first_frame(state_, app_);
    }
    hooks().restart_taken(owner_);
  }

  const std::shared_ptr<PlayerState> owner_;
  PlayerState& state_;
  AppHandle& app_;
  EngineApi& engine_;
  TimePosThrottle throttle_;
  std::optional<std::int64_t> started_entry_;  // the playlist entry of the last file start
};

}  // namespace

bool seek_settling(PlayerState& state) {
  return state.seek_started.with([](std::optional<Clock::time_point>& started) {
    if (!started) return false;
    if (elapsed_since(*started) < kSeekSettle) return true;
    started.reset();
    return false;
  });
}

void engine_event_loop(const std::shared_ptr<PlayerState>& state, AppHandle& app, EngineApi& engine,
                       OneShot& done) {
  try {
    Loop(state, app, engine).run();
  } catch (const std::exception& e) {
    log_stderr(std::string("mpv-events: ") + e.what());
  }
  engine.destroy();
  // The engine is gone: an entry it took while a file loaded goes back, also when the quit
  // stopped waiting for it before it had finished.
  state->hooks.load()->resume_entries_taken(*state);
  state->engine_versions.set({});
  note_engine_stopped(*state);
  app.emit(events::kEngineStopped, "null");
  done.set();
}

Status start_event_loop(std::shared_ptr<PlayerState> state, std::shared_ptr<AppHandle> app,
                        std::shared_ptr<EngineApi> engine, std::shared_ptr<OneShot> done) {
  // Owned by the player's state: the thread ends with the engine's shutdown event, and the quit
  // joins it then.
  return state->threads.start("mpv-events", [state, app, engine, done](std::stop_token) {
    engine_event_loop(state, *app, *engine, *done);
  });
}

}  // namespace zuvan
