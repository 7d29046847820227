#include "engine/player_hooks.h"

namespace zuvan {

bool PlayerHooks::take_property(PlayerState&, AppHandle&, const std::string&,
                                const mpv_event_property&) const {
  return false;
}
void PlayerHooks::property_kept(PlayerState&, const std::string&, const json::Value&) const {}
void PlayerHooks::progress_changed(PlayerState&, bool) const {}
void PlayerHooks::file_started(PlayerState&) const {}
void PlayerHooks::file_loaded(PlayerState&) const {}
void PlayerHooks::resume_entries_taken(PlayerState&) const {}
void PlayerHooks::playback_restarted(PlayerState&) const {}
void PlayerHooks::first_frame(PlayerState&, AppHandle&) const {}
void PlayerHooks::open_failed(PlayerState&, AppHandle&) const {}
void PlayerHooks::files_written(PlayerState&) const {}

const PlayerHooks& no_player_hooks() {
  static const PlayerHooks none;
  return none;
}

}  // namespace zuvan
