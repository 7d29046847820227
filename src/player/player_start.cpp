#include "player/player_start.h"

#include "core/clock.h"
#include "core/json_writer.h"
#include "engine/engine_calls.h"
#include "engine/event_loop.h"
#include "engine/events.h"
#include "engine/player_state.h"
#include "engine/property_names.h"
#include "player/audio_choice.h"
#include "player/open_file.h"
#include "player/player_reactions.h"
#include "player/video_filters.h"
#include "shell/app_handle.h"
#include "shell/video_surface.h"

namespace zuvan {

void reveal_main_window(PlayerState& state, AppHandle& app) {
  if (state.window_revealed.exchange(true)) return;
  state.marks.with([](TimingMarks& m) { m.window_shown = now_ms(); });
  auto window = app.find_window("main");
  if (!window) return;
  (void)window->show();
  (void)window->set_focus();
}

void report_engine_error(PlayerState& state, AppHandle& app, std::string text) {
  state.engine_error.set(text);
  state.launch_changed.notify();
  state.awaiting_first_frame = false;
  reveal_main_window(state, app);
  app.emit(events::kEngineError, json::to_string_literal(text));
}

void start_player(std::shared_ptr<VideoSurface> surface, bool headless,
                  std::shared_ptr<AppHandle> app, std::optional<std::string> start_file,
                  std::shared_ptr<PlayerState> state) {
  state->app.set(app);
  if (!state->engine) return;
  EngineApi& engine = *state->engine;
  if (start_file) {
    state->opening.set(*start_file);
    state->awaiting_first_frame = true;
  }
  if (!surface && !headless) {
    report_engine_error(*state, *app, "could not get the window handle for video");
    return;
  }
  state->video_surface = surface != nullptr;

  if (Status init = engine_initialize(engine); !init) {
    report_engine_error(*state, *app, init.error());
    return;
  }
  if (surface) {
    if (Status attached = surface->attach(engine); !attached) {
      report_engine_error(*state, *app,
                          "could not attach video to the window: " + attached.error());
      return;
    }
  }
  for (const PropertyRow& row : kPropertyRows) {
    if (row.observed != Observed::AtStart) continue;
    if (Status observed = observe_property(engine, row); !observed) {
      state->warnings.with([&](auto& w) { w.push_back(observed.error()); });
    }
  }
  if (Status observed = observe_interlaced_frames(engine); !observed) {
    state->warnings.with([&](auto& w) { w.push_back(observed.error()); });
  }
  // Read once here: the snapshot never waits for an engine that may be busy or stuck.
  state->engine_versions.set({engine_get_property_string(engine, "mpv-version"),
                              engine_get_property_string(engine, "ffmpeg-version")});
  state->marks.with([](TimingMarks& m) { m.engine_started = now_ms(); });

  // The event thread starts before commands are let through, so that every command that
  // passes the gate has a loop to answer it.
  auto done = std::make_shared<OneShot>();
  state->event_thread_done.set(done);
  register_player_reactions(*state);
  if (Status started = start_event_loop(state, app, state->engine, done); !started) {
    report_engine_error(*state, *app, "could not start the event thread: " + started.error());
    return;
  }
  state->engine_initialized = true;

  using Kind = StartupAudioStatus::Kind;
  const StartupAudioStatus status = state->audio_status.with([](StartupAudioStatus& s) {
    return std::exchange(s, StartupAudioStatus{Kind::NotSaved, {}});
  });
  switch (status.kind) {
    case Kind::NotSaved:
      break;
    case Kind::Applied:
      state->audio_list_pending = true;
      break;
    case Kind::Missing:
      state->audio_fallback = true;
      state->audio_list_pending = true;
      break;
    case Kind::Unsupported:
      state->settings.with([](Settings& s) { s.audio_device.reset(); });
      break;
    case Kind::Unchecked:
      if (state->settings.with([](const Settings& s) { return s.audio_device.has_value(); })) {
        restore_audio_device(*state);
      }
      break;
  }
  if (state->audio_list_pending) {
    // Without the delayed observation (no thread) the first frame still observes the list.
    (void)state->threads.start("audio-list-delay", [state = state.get()](std::stop_token stop) {
      delayed_audio_observe(*state, stop);
    });
  }

  if (start_file) {
    if (Status opened = load_file(state, *start_file, true); !opened) {
      state->awaiting_first_frame = false;
      const PlaybackError e{*start_file, opened.error(), opened.error()};
      state->last_error.set(e);
      state->launch_changed.notify();
      reveal_main_window(*state, *app);
      emit_error(*app, e);
    }
  }
}

}  // namespace zuvan
