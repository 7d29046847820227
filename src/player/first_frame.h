// The first frame of an open: its timing mark, the main window shown, and the ready report
// kept for the snapshot and sent as "player://ready".
#pragma once

namespace zuvan {

class AppHandle;
class PlayerState;

// Also observes the audio outputs when that waits for the first frame, and appends the
// report to the file that ZUVAN_READY_LOG names (for measurements).
void report_first_frame(PlayerState& state, AppHandle& app);

}  // namespace zuvan
