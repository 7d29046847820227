// The first frame of an open: its timing mark, the main window shown, and the ready report
// kept for the snapshot and sent as "player://ready".
#pragma once

#include <optional>

namespace zuvan {

class AppHandle;
class PlayerState;

// Also observes the audio outputs when that waits for the first frame, and appends the
// report to the file that ZUVAN_READY_LOG names (for measurements). The start-up file's
// report waits, where the window program asked for it (`waits_for_screen` and
// `waits_for_keys` of `launch_report`), until its first picture is on the screen
// (report_launch_picture), so that its time ends where a stopwatch would stop, and until the
// page takes the keys (report_launch_keys), so that it says when a key first acts.
void report_first_frame(PlayerState& state, AppHandle& app);

// The window's page takes the keys (`taken_at`, its mark, as the start-up file's report tells
// it), or they are no longer waited for (none). Sends the report when the first frame has made
// it and the picture is no longer waited for. Once; any thread.
void report_launch_keys(PlayerState& state, AppHandle& app, std::optional<double> taken_at);

// Whether the window still waits for the start-up file's first picture to show: the picture is
// waited for, is not on the screen yet, and neither the engine nor the open has failed. Any
// thread.
bool launch_picture_awaited(PlayerState& state);

// The start-up file's first picture is on the screen (`shown_at`, its mark), or no longer
// waited for (none: the report made at the first frame goes out as it is, and one not made
// yet will not wait, for the picture nor for the keys). Sends the report when the first frame
// has made it and the keys are no longer waited for. Once; any thread.
void report_launch_picture(PlayerState& state, AppHandle& app, std::optional<double> shown_at);

}  // namespace zuvan
