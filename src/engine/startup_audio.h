// The saved audio output at start: whether the engine can be told to use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/audio_outputs.h"

namespace zuvan {

struct StartupAudioStatus {
  enum class Kind {
    NotSaved,     // no output saved
    Applied,      // the saved output exists and "audio-device" was set to it (name)
    Missing,      // a saved output of the sound server is not among its outputs
    Unsupported,  // the saved output belongs to another sound system or is hands-free
    Unchecked,    // not decided at start (no engine, another prefix, or no output list)
  };
  Kind kind = Kind::Unchecked;
  std::string name;  // Applied only: the saved name, all of it

  bool operator==(const StartupAudioStatus&) const = default;
};

// Decides the status of a saved output name against an endpoint listing (taken before the
// name is looked at). Names of the sound server carry the prefix "pipewire/" or "pulse/".
StartupAudioStatus check_saved_audio_device(const std::optional<std::string>& saved,
                                            const Result<std::vector<RenderEndpoint>>& endpoints);

}  // namespace zuvan
