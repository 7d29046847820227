// The taskbar (launcher) progress of the playing file.
#pragma once

namespace zuvan {

class PlayerState;

// Brings the launcher's progress in line with the playback state; `force` skips the
// throttle. The launcher progress service is not connected yet, so nothing is sent.
inline void update_taskbar_progress(PlayerState&, bool /*force*/) {}

}  // namespace zuvan
