/*
 * Answers the sound output commands from the engine's device list and the settings. Both commands
 * end with the record that build_audio_devices fills and one field table writes. set_audio_device
 * first checks the name against the visible outputs, then sets the engine property, then updates
 * the live settings and saves them to the data folder.
 */
#include "commands/audio_commands.h"

#include <utility>

#include "core/json_record.h"
#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "engine/property_names.h"
#include "player/audio_choice.h"
#include "settings/settings_file.h"

namespace zuvan {

std::vector<AudioDevice> visible_audio_devices(PlayerState& player) {
  return visible_audio_outputs(read_audio_devices(player));
}

Result<AudioDevices> build_audio_devices(PlayerState& player) {
  ZUVAN_TAKE(engine, engine_ready(player));
  AudioDevices record;
  record.devices = visible_audio_devices(player);
  observe_audio_devices(player);
  // A property the engine cannot read is reported as "auto", the same word the system default
  // uses.
  record.current = engine_get_property_string(*engine, property::kAudioDevice).value_or("auto");
  record.chosen = player.settings.with([](const Settings& s) { return s.audio_device; });
  return record;
}

namespace {

constexpr json::RecordShape<AudioDevices, 3> kAudioDevicesShape{
    "struct AudioDevices",
    {{
        json::custom_field<&AudioDevices::devices, nullptr, write_audio_device_list>("devices"),
        json::field<&AudioDevices::current>("current"),
        json::field<&AudioDevices::chosen>("chosen"),
    }}};

}  // namespace

std::string write_audio_devices(const AudioDevices& record) {
  json::Writer out;
  json::write_record(out, record, kAudioDevicesShape);
  return out.take();
}

Answer audio_devices(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(record, build_audio_devices(*player));
  return write_audio_devices(record);
}

Answer set_audio_device(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(args, call.args());
  ZUVAN_TAKE(engine, engine_ready(*player));
  const std::string& name = args.get<std::string>(0);

  std::optional<std::string> choice;
  // "auto" is handed to the engine as is but stored as no choice, so the saved setting stays empty
  // for the default.
  if (name != "auto") {
    bool connected = false;
    for (const auto& d : visible_audio_devices(*player)) {
      if (d.name == name) connected = true;
    }
    if (!connected) return error("That sound output isn't connected any more.");
    choice = name;
  }
  // Settings change only after the engine accepts the device, so a refused set leaves the saved
  // choice as it was.
  if (Status set = engine_command(*engine, {"set", property::kAudioDevice, name}); !set) {
    return std::move(set).take_error();
  }
  player->settings.with([&](Settings& s) { s.audio_device = choice; });
  player->audio_fallback = false;

  ZUVAN_TAKE(record, build_audio_devices(*player));
  // A failed save is answered as an error, while the engine and the live settings keep the new
  // device.
  if (Status saved = write_settings_file(player->data_dir, player->settings); !saved) {
    return std::move(saved).take_error();
  }
  return write_audio_devices(record);
}

std::vector<json::RecordKeys> audio_devices_record_keys() {
  return {json::keys_of(kAudioDevicesShape)};
}

}  // namespace zuvan
