// The user's chosen audio output while the player starts: a saved choice the loader left
// unchecked is used, left for the default output, or forgotten, and the engine's list of
// outputs is observed once per engine life (player/audio_follow.h follows it from then on).
#pragma once

#include <stop_token>

namespace zuvan {

class PlayerState;

// At start, when the loader left a saved choice unchecked: use it, fall back, or forget it.
void restore_audio_device(PlayerState& state);
// Observes "audio-device-list" once per engine life.
void observe_audio_devices(PlayerState& state);
// Thread body: after 3 s, observes the list when nothing did so yet; a stop ends the wait.
void delayed_audio_observe(PlayerState& state, const std::stop_token& stop);

}  // namespace zuvan
