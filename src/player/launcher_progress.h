// The launcher's progress for the playing file: what the player's properties stand for, the
// once-a-second limit, and the main window's progress bar brought in line. The desktop sends
// it on (services/launcher_entry.h, bound in desktop/session_services.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/property_cache.h"
#include "shell/window.h"

namespace zuvan {

class PlayerState;
struct LauncherProgress;

// The progress the player's properties stand for: a whole percentage and the state, none while
// nothing plays (no duration, idle or at the end), paused or normal otherwise.
struct ProgressReading {
  std::uint64_t percent = 0;
  ProgressState state = ProgressState::None;

  bool operator==(const ProgressReading&) const = default;
};
ProgressReading read_progress(const PropertyCache& props);

// Whether `now` goes out, given what was sent last (updated when it does): when forced, when
// the state changed, or when the percentage changed and at least 1 s has passed since the
// last update.
bool take_progress_update(LauncherProgress& last, const ProgressReading& now, bool force,
                          std::chrono::steady_clock::time_point at);

// Brings the launcher's progress of the main window in line with the playback state; `force`
// skips the once-a-second limit. Failures are dropped.
void update_launcher_progress(PlayerState& state, bool force);

}  // namespace zuvan
