#include "engine/audio_outputs.h"

#include <array>
#include <chrono>

#include "core/json_reader.h"
#include "core/json_record.h"
#include "core/text.h"
#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "engine/property_names.h"
#include "settings/settings_sanitize.h"
#include "sound/sound_server.h"

namespace zuvan {

namespace {

// How long the sound server may take to list its outputs: callers are the engine loader, the
// player's reactions and commands, none of which may wait long for a server that hangs.
constexpr std::chrono::milliseconds kEndpointWait{1000};

}  // namespace

namespace {

constexpr const char* kNoServer = "no sound server";

std::vector<RenderEndpoint> endpoints_of(const std::vector<SoundSink>& sinks) {
  std::vector<RenderEndpoint> endpoints;
  for (const auto& sink : sinks) {
    if (sink.name.empty()) continue;
    endpoints.push_back({sink.name, sink.call_profile || is_hands_free("", sink.description)});
  }
  return endpoints;
}

}  // namespace

Result<std::vector<RenderEndpoint>> list_render_endpoints() {
  auto sinks = list_sound_sinks(kEndpointWait);
  if (!sinks) return std::move(sinks).take_error();
  if (!*sinks) return error(kNoServer);
  return endpoints_of(**sinks);
}

bool is_foreign_audio_system(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kForeign = {"alsa/", "jack/", "sdl/", "openal/"};
  for (std::string_view prefix : kForeign) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

namespace {

// The sound server's output prefixes, in order of preference: PipeWire's own, then those of
// its PulseAudio service or of PulseAudio.
constexpr std::string_view kPulsePrefix = "pulse/";
constexpr std::array<std::string_view, 2> kServerPrefixes = {"pipewire/", kPulsePrefix};

}  // namespace

std::optional<std::string_view> sound_server_endpoint_id(std::string_view name) {
  for (std::string_view prefix : kServerPrefixes) {
    if (name.starts_with(prefix)) return name.substr(prefix.size());
  }
  return std::nullopt;
}

bool is_hands_free(std::string_view enumerator, std::string_view description) {
  if (equals_ignore_ascii_case(enumerator, "bthhfenum")) return true;
  // ASCII lower case finds the words as full Unicode lower case would: the only other
  // characters whose lower case is ASCII (the Kelvin sign, the dotted capital I) lower to
  // letters that the words do not hold.
  const std::string lower = to_ascii_lower(description);
  return lower.find("hands-free") != std::string::npos ||
         lower.find("hands free") != std::string::npos;
}

namespace {

// Read from the engine's list, written to the page.
constexpr json::RecordShape<AudioDevice, 2> kAudioDeviceShape{
    "struct AudioDevice",
    {{
        json::field<&AudioDevice::name>("name", true),
        json::field<&AudioDevice::description>("description", true),
    }}};

}  // namespace

void write_audio_device_list(json::Writer& out, const std::vector<AudioDevice>& devices) {
  out.begin_array();
  for (const auto& d : devices)
    json::write_record(out, d, kAudioDeviceShape);
  out.end_array();
}

std::vector<AudioDevice> parse_audio_devices(std::string_view json_text) {
  auto parsed = json::parse(json_text);
  if (!parsed || parsed->kind() != json::Kind::Array) return {};
  std::vector<AudioDevice> devices;
  for (const auto& item : parsed->items()) {
    auto device = json::read_record(item, json::Form::Text, kAudioDeviceShape, AudioDevice{});
    if (!device) return {};
    if (valid_audio_device_name(device->name)) devices.push_back(std::move(device).value());
  }
  return devices;
}

std::vector<AudioDevice> read_audio_devices(PlayerState& state) {
  auto api = engine_ready(state);
  if (!api) return {};
  const auto text = engine_get_property_string(**api, property::kAudioDeviceList);
  if (!text) return {};
  return parse_audio_devices(*text);
}

std::vector<AudioDevice> visible_audio_outputs(std::vector<AudioDevice> devices) {
  auto sinks = list_sound_sinks(kEndpointWait);
  if (!sinks) return filter_audio_devices(std::move(devices), std::move(sinks).take_error());
  if (*sinks) return filter_audio_devices(std::move(devices), endpoints_of(**sinks));
  // No server speaks the sound server's protocol: the engine's outputs through it are those of
  // a server that went away, which it goes on listing. PipeWire's own outputs may still play.
  std::erase_if(devices, [](const AudioDevice& d) { return d.name.starts_with(kPulsePrefix); });
  return filter_audio_devices(std::move(devices), error(kNoServer));
}

std::vector<AudioDevice> filter_audio_devices(
    std::vector<AudioDevice> devices, const Result<std::vector<RenderEndpoint>>& endpoints) {
  // The sound server whose outputs are shown: the first prefix that any device carries.
  std::optional<std::string_view> server;
  for (std::string_view prefix : kServerPrefixes) {
    for (const auto& d : devices) {
      if (d.name.starts_with(prefix)) {
        server = prefix;
        break;
      }
    }
    if (server) break;
  }

  std::vector<AudioDevice> kept;
  for (auto& d : devices) {
    if (d.name == "auto") continue;
    if (server && !d.name.starts_with(*server)) continue;
    if (is_hands_free("", d.description)) continue;
    if (server && endpoints.ok()) {
      const std::string_view id = std::string_view(d.name).substr(server->size());
      bool listed = false;
      for (const auto& e : *endpoints) {
        if (equals_ignore_ascii_case(e.id, id) && !e.hands_free) listed = true;
      }
      if (!listed) continue;
    }
    kept.push_back(std::move(d));
  }
  return kept;
}

std::vector<json::RecordKeys> audio_device_record_keys() {
  return {json::keys_of(kAudioDeviceShape)};
}

}  // namespace zuvan
