// The outputs (sinks) of the running sound server, asked for once with a time limit.
#pragma once

#include <chrono>
#include <optional>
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

// The server's sinks in its order; none when no server runs (nothing listens where it would,
// or it refuses or drops the connection, as after it was killed); an error text when one takes
// the connection but does not answer within `limit`, or its list can't be read. Never starts a
// server.
Result<std::optional<std::vector<SoundSink>>> list_sound_sinks(std::chrono::milliseconds limit);

// Whether a Bluetooth profile name is a call profile: a headset or hands-free head unit
// ("headset-head-unit", "headset_head_unit", "handsfree_head_unit", "headset-head-unit-msbc", …).
bool is_call_profile(std::string_view profile);

}  // namespace zuvan
