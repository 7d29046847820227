/*
 * Turns the cached player properties into a launcher progress reading and sends it to the main
 * window at most about once a second. read_progress derives the percent and the state, and
 * take_progress_update compares them with the LauncherProgress kept in PlayerState, recording what
 * goes out. update_launcher_progress takes each under its own lock, then asks the main window to
 * show the reading, with no percent when the state is None.
 */
#include "player/launcher_progress.h"

#include <cmath>

#include "core/numbers.h"
#include "engine/player_state.h"
#include "engine/property_names.h"

namespace zuvan {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressInterval = std::chrono::seconds(1);

// The stored form in LauncherProgress: 0 for none, 1 for normal, 2 for paused.
std::uint8_t state_code(ProgressState s) {
  switch (s) {
    case ProgressState::Normal:
      return 1;
    case ProgressState::Paused:
      return 2;
    case ProgressState::None:
      break;
  }
  return 0;
}

}  // namespace

ProgressReading read_progress(const PropertyCache& props) {
  // Idle until the engine says otherwise.
  const json::Value idle_value = props.get(property::kIdleActive);
  const bool idle = idle_value.kind() != json::Kind::Bool || idle_value.as_bool();
  const bool paused = props.paused();
  const bool ended = props.eof_reached();
  const auto position = props.time_pos();
  const auto length = props.duration();

  ProgressReading r;
  if (!length) return r;
  if (*length > 0 && position) {
    // For example, 30 s of 120 s gives 25; a position past the end clamps to 100, and a duration
    // of 0 leaves the percent at 0.
    r.percent =
        numbers::saturating_cast<std::uint64_t>(numbers::clamp(*position / *length * 100, 0, 100));
  }
  if (idle || ended) {
    r.state = ProgressState::None;
  } else {
    r.state = paused ? ProgressState::Paused : ProgressState::Normal;
  }
  return r;
}

bool take_progress_update(LauncherProgress& last, const ProgressReading& now, bool force,
                          Clock::time_point at) {
  const std::uint8_t code = state_code(now.state);
  const bool changed = code != last.state;
  if (!force && !changed) {
    if (now.percent == last.percent) return false;
    // A clock reading earlier than the last send also holds the update back until the state
    // changes or it is forced.
    if (last.sent && (at < *last.sent || at - *last.sent < kProgressInterval)) return false;
  }
  last.percent = now.percent;
  last.state = code;
  last.sent = at;
  return true;
}

void update_launcher_progress(PlayerState& state, bool force) {
  const ProgressReading now = state.props.with(read_progress);
  const bool send = state.launcher_progress.with(
      [&](LauncherProgress& last) { return take_progress_update(last, now, force, Clock::now()); });
  if (!send) return;
  const auto app = state.app.get();
  if (!app) return;
  if (auto window = app->find_window("main")) {
    const auto percent =
        now.state == ProgressState::None ? std::nullopt : std::optional<std::uint64_t>(now.percent);
    (void)window->set_launcher_progress(now.state, percent);
  }
}

}  // namespace zuvan
