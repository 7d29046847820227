// The outputs (sinks) of the running sound server, asked for once with a time limit.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace zuvan {

struct SoundSink {
  std::string name;  // the server's sink name, as the engine's device names carry it
  std::string description;
  // A Bluetooth card in a call profile (headset or hands-free unit): call-quality sound.
  bool call_profile = false;
};

// The server's sinks in its order; an error text when no server answers within `limit`
// (none runs, the connection is refused, or it does not reply in time). Never starts a server.
Result<std::vector<SoundSink>> list_sound_sinks(std::chrono::milliseconds limit);

// Whether a Bluetooth profile name is a call profile: a headset or hands-free head unit
// ("headset-head-unit", "headset_head_unit", "handsfree_head_unit", "headset-head-unit-msbc", …).
bool is_call_profile(std::string_view profile);

}  // namespace zuvan
