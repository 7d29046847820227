// Following the engine's list of audio outputs while the player runs: the output the user
// chose is set again when it comes back and left for the default output when it goes away,
// each time with a notice to the user.
#pragma once

#include "core/json_value.h"

namespace zuvan {

class PlayerState;

// Takes a change of "audio-device-list" (the engine's JSON list) and gives the outputs the
// page may show, as [{name, description}].
json::Value follow_audio_devices(PlayerState& state, const json::Value& engine_list);

}  // namespace zuvan
