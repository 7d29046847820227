// The player's reactions to the engine's events, which the event loop runs through the hooks
// that start_player registers: the video filter chain follows the picture levels and the
// frames marked interlaced, the audio outputs are followed, the launcher's progress follows
// the playback, the folder is looked at again at the end of a file and after a save has
// written files, the engine's resume entries are put back, an APAC track gives way to AAC,
// and the first frame of an open is reported.
#pragma once

#include "engine/player_hooks.h"

namespace zuvan {

const PlayerHooks& player_reactions();

// Makes the event loop of `state` run the player's reactions.
void register_player_reactions(PlayerState& state);

}  // namespace zuvan
