// The actions of the three media buttons the desktop offers beside the window (previous
// video, play or pause, next video).
#pragma once

#include <cstdint>
#include <memory>

namespace zuvan {

class PlayerState;

// The media buttons' ids.
enum MediaButton : std::uint32_t { kPreviousVideo = 1, kPlayPause = 2, kNextVideo = 3 };

// What a media button does: previous or next video of the folder (a failure becomes a
// notice), or play and pause (from the end of the file, play starts again from the start).
// Any other id does nothing. Runs on a thread of its own, one per press.
void media_button_action(const std::shared_ptr<PlayerState>& state, std::uint32_t id);

}  // namespace zuvan
