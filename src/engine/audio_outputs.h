// The engine's audio outputs and the sound server's: which of them the user gets to see. The
// player restores a saved choice at start and observes the engine's list
// (player/audio_choice.h), and follows it as outputs come and go (player/audio_follow.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/json_writer.h"
#include "core/result.h"

namespace zuvan {

class PlayerState;

// One engine output: its name ("auto", "pulse/alsa_output...") and its label.
struct AudioDevice {
  std::string name;
  std::string description;

  bool operator==(const AudioDevice&) const = default;
};

// One output of the system's sound server: its id and whether it is a hands-free (headset
// call profile) output.
struct RenderEndpoint {
  std::string id;
  bool hands_free = false;
};

// The sound server's outputs by sink name, each hands-free when its Bluetooth card is in a
// call profile or its description says so; an error when no server answers (within a second),
// which leaves outputs unchecked against the server.
Result<std::vector<RenderEndpoint>> list_render_endpoints();

// Outputs of audio systems other than the sound server ("alsa/", "jack/", "sdl/", "openal/"),
// which the player never restores.
bool is_foreign_audio_system(std::string_view name);
// The endpoint id of a sound-server output name ("pipewire/..." or "pulse/..."), or none.
std::optional<std::string_view> sound_server_endpoint_id(std::string_view name);
bool is_hands_free(std::string_view enumerator, std::string_view description);

// The engine's "audio-device-list" JSON text as devices with valid names; empty on any fault.
std::vector<AudioDevice> parse_audio_devices(std::string_view json_text);
std::vector<AudioDevice> read_audio_devices(PlayerState& state);
// [{"name","description"}, ...]
void write_audio_device_list(json::Writer& out, const std::vector<AudioDevice>& devices);
// The outputs the user may see, in the order given.
std::vector<AudioDevice> filter_audio_devices(std::vector<AudioDevice> devices,
                                              const Result<std::vector<RenderEndpoint>>& endpoints);
// filter_audio_devices against the sound server's outputs as they are now (list_render_endpoints).
// Where no server runs, the engine's "pulse/" outputs are dropped first: the engine goes on
// listing the outputs of a server that went away (killed, say).
std::vector<AudioDevice> visible_audio_outputs(std::vector<AudioDevice> devices);

// The keys of AudioDevice, for the native side's report.
std::vector<json::RecordKeys> audio_device_record_keys();

}  // namespace zuvan
