// Load tracking from the event loop's side (the record is PlayerState::load_tracking): which
// engine playlist entry the newest load request became, and when its loading has ended. Load
// requests are sent by player/open_file.h.
#pragma once

#include <mpv/client.h>

#include <cstdint>
#include <optional>

namespace zuvan {

class PlayerState;

// The playlist entry a "loadfile" command reply names; none when it names none.
std::optional<std::int64_t> load_reply_entry(const mpv_event& reply);

// The engine answered a load request: `entry` is the entry it became, none when it was refused
// or did not say. Only the reply to the newest request decides.
void note_load_reply(PlayerState& state, std::optional<std::int64_t> entry);

// An entry of the engine's playlist has loaded or ended (none: the engine did not say which),
// or the engine has stopped. Either may end the loading of the newest load request.
void note_load_settled(PlayerState& state, std::optional<std::int64_t> entry);
void note_engine_stopped(PlayerState& state);

// True when the entry `entry_id` is the current open's (or the current open's entry is not
// known): its end-of-file error is the open's own, not one of a file already left.
bool is_current_entry(PlayerState& state, std::int64_t entry_id);

// True once the newest load request has been answered and its entry has started (`started`:
// the entry of the engine's last file start; where the engine named no entry, the answer
// decides): before that, a playback restart belongs to a file that is being left. The engine
// answers a load request at once and leaves the file it plays only later, so a restart of that
// file can still come after the answer.
bool newest_load_started(PlayerState& state, std::optional<std::int64_t> started);

}  // namespace zuvan
