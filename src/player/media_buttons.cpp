/*
 * Turns a media-button id into a player action: previous or next opens the folder's neighbouring
 * video, with a failure sent as a notice, while play/pause toggles pause or, at the end of the
 * file, starts again from zero.
 */
#include "player/media_buttons.h"

#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "engine/property_cache.h"
#include "player/notice.h"
#include "player/open_file.h"
#include "player/player_commands.h"

namespace zuvan {

void media_button_action(const std::shared_ptr<PlayerState>& state, std::uint32_t id) {
  if (id == kPreviousVideo || id == kNextVideo) {
    if (Status s = step_to_sibling(state, id == kPreviousVideo ? -1 : 1); !s) {
      emit_notice(*state, s.error());
    }
    return;
  }
  if (id != kPlayPause) return;
  bool paused = false, ended = false;
  // Both flags are read under one hold of the property cache, so they describe the same moment.
  state->props.with([&](const PropertyCache& props) {
    paused = props.paused();
    ended = props.eof_reached();
  });
  if (!ended) {
    (void)engine_command_async(*state, {"set", "pause", paused ? "no" : "yes"});
    return;
  }
  // At the end of the file, play starts again from the beginning.
  (void)run_player_command(state, {"seek", "0", "absolute+exact"});
  (void)engine_command_async(*state, {"set", "pause", "no"});
}

}  // namespace zuvan
