// The engine's audio filter chain, which night mode and the editor's preview switches share.
#pragma once

#include "core/result.h"
#include "engine/engine_api.h"
#include "engine/player_state.h"

namespace zuvan {

// Builds the audio filter chain from the current switches and sends it; the caller holds
// the player's af_chain lock.
Status send_filter_chain(PlayerState& player, const EngineApi& engine, bool night);

// Whether night mode is on, as the settings hold it.
bool night_mode(PlayerState& player);

}  // namespace zuvan
