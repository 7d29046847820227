// The sound output commands: audio_devices answers the outputs the user may choose from,
// set_audio_device switches the engine to one (or back to the system default, "auto") and
// saves the choice.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/command_call.h"
#include "core/json_record.h"
#include "core/result.h"
#include "engine/audio_outputs.h"

namespace zuvan {

// The answer of both commands.
struct AudioDevices {
  std::vector<AudioDevice> devices;   // the visible outputs, in the engine's order
  std::string current;                // the engine's "audio-device", "auto" when unreadable
  std::optional<std::string> chosen;  // the live saved choice
};

// The engine's outputs that the user may see, checked against the sound server's.
std::vector<AudioDevice> visible_audio_devices(PlayerState& player);
// The record of both answers; starts following the engine's list of outputs.
Result<AudioDevices> build_audio_devices(PlayerState& player);
std::string write_audio_devices(const AudioDevices& record);

Answer audio_devices(CommandCall& call);
Answer set_audio_device(CommandCall& call);

// The keys of AudioDevices, for the native side's report.
std::vector<json::RecordKeys> audio_devices_record_keys();

}  // namespace zuvan
