// The launcher's progress for the playing file, and the actions of the three media buttons
// the desktop offers beside the window (previous video, play or pause, next video).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/property_cache.h"
#include "shell/window.h"

namespace zuvan {

class PlayerState;
struct TaskbarProgress;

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
bool take_progress_update(TaskbarProgress& last, const ProgressReading& now, bool force,
                          std::chrono::steady_clock::time_point at);

// Brings the launcher's progress of the main window in line with the playback state; `force`
// skips the once-a-second limit. Failures are dropped.
void update_taskbar_progress(PlayerState& state, bool force);

// The media buttons' ids.
enum MediaButton : std::uint32_t { kPreviousVideo = 1, kPlayPause = 2, kNextVideo = 3 };

// What a media button does: previous or next video of the folder (a failure becomes a
// notice), or play and pause (from the end of the file, play starts again from the start).
// Any other id does nothing. Runs on a thread of its own, one per press.
void taskbar_action(const std::shared_ptr<PlayerState>& state, std::uint32_t id);

}  // namespace zuvan
