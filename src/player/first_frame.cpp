#include "player/first_frame.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "core/clock.h"
#include "core/json_writer.h"
#include "engine/engine_calls.h"
#include "engine/events.h"
#include "engine/player_state.h"
#include "engine/property_names.h"
#include "engine/ready_report.h"
#include "player/audio_choice.h"
#include "player/player_start.h"
#include "shell/app_handle.h"

namespace zuvan {

namespace {

// Completes the timing of `report` from the marks as they are now, keeps it for the
// snapshot and sends it. Not for a start-up report whose open is no longer the current one.
void send_ready_report(PlayerState& state, AppHandle& app, ReadyReport report, bool launch) {
  const bool current = state.marks.with([&](const TimingMarks& m) {
    if (m.launch_open != launch) return false;
    report.timing = build_startup_timing(m);
    return true;
  });
  if (!current) return;
  state.last_ready.set(report);
  json::Writer out;
  write_ready_report(out, report);
  // For measurements: ZUVAN_READY_LOG names a file that receives every ready report.
  static const char* ready_log = std::getenv("ZUVAN_READY_LOG");
  if (ready_log != nullptr) {
    if (std::FILE* f = std::fopen(ready_log, "a")) {
      std::fprintf(f, "%s\n", out.text().c_str());
      std::fclose(f);
    }
  }
  app.emit(events::kReady, out.take());
}

// Notes what no longer holds the start-up file's report back (`done`), and sends the report
// held when nothing does any more.
template <class Done>
void release_launch_report(PlayerState& state, AppHandle& app, Done done) {
  auto held = state.launch_report.with([&](LaunchReport& l) {
    done(l);
    return l.waits() ? std::nullopt : std::exchange(l.held, std::nullopt);
  });
  state.launch_changed.notify();
  if (held) send_ready_report(state, app, std::move(*held), true);
}

}  // namespace

void report_first_frame(PlayerState& state, AppHandle& app) {
  const double now = now_ms();
  if (state.audio_list_pending.exchange(false)) observe_audio_devices(state);
  const bool raw = state.raw.with([](const std::optional<RawStream>& r) { return r.has_value(); });
  std::optional<double> position;
  if (!raw && state.engine) {
    position = engine_get_property_number(*state.engine, property::kTimePos);
  }
  const bool launch = state.marks.with([&](TimingMarks& m) {
    m.first_frame = now;
    if (!m.file_loaded) m.file_loaded = now;
    return m.launch_open;
  });
  reveal_main_window(state, app);

  ReadyReport report;
  report.resumed_from = resumed_position(position, raw);
  report.path = state.opening.copy();
  if (launch) {
    const bool held = state.launch_report.with([&](LaunchReport& l) {
      if (!l.waits()) return false;
      l.held = report;
      l.held_since = std::chrono::steady_clock::now();
      return true;
    });
    if (held) {
      state.launch_changed.notify();
      return;
    }
  }
  send_ready_report(state, app, std::move(report), launch);
}

bool launch_picture_awaited(PlayerState& state) {
  if (state.last_error.copy().has_value() || state.engine_error.copy().has_value()) return false;
  return state.launch_report.with(
      [](const LaunchReport& l) { return l.waits_for_screen && !l.screen_done; });
}

void report_launch_picture(PlayerState& state, AppHandle& app, std::optional<double> shown_at) {
  if (shown_at) {
    state.marks.with([&](TimingMarks& m) {
      if (!m.picture_shown) m.picture_shown = *shown_at;
    });
  }
  release_launch_report(state, app, [&](LaunchReport& l) {
    l.screen_done = true;
    // Given up on the picture: the report goes out without waiting for the keys either.
    if (!shown_at) l.keys_done = true;
  });
}

void report_launch_keys(PlayerState& state, AppHandle& app, std::optional<double> taken_at) {
  if (taken_at) {
    state.marks.with([&](TimingMarks& m) {
      if (!m.keys_taken) m.keys_taken = *taken_at;
    });
  }
  release_launch_report(state, app, [](LaunchReport& l) { l.keys_done = true; });
}

}  // namespace zuvan
