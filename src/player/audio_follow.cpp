/*
 * Reacts to each new engine list of audio outputs. The saved output is set again when it is among
 * the visible ones and the engine is on another, and the engine goes to "auto" when the saved one
 * is gone while still current. The "back on" notice goes out only when audio_fallback was set, and
 * the disconnect notice only when the engine was on the saved name. The returned array lists the
 * visible outputs by name and description.
 */
#include "player/audio_follow.h"

#include <optional>
#include <string>
#include <vector>

#include "core/json_writer.h"
#include "core/platform_texts.h"
#include "engine/audio_outputs.h"
#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "engine/property_names.h"
#include "player/notice.h"

namespace zuvan {

namespace {

const char* kBackOn = "Sound is back on ";
const std::string kDisconnected =
    std::string("Your chosen sound output was disconnected, so sound now plays through the ") +
    platform_texts::kSystemDefault + ". It switches back when it's connected again.";

}  // namespace

json::Value follow_audio_devices(PlayerState& state, const json::Value& engine_list) {
  auto devices = parse_audio_devices(json::to_json(engine_list));
  auto visible = visible_audio_outputs(std::move(devices));

  const auto saved = state.settings.with([](const Settings& s) { return s.audio_device; });
  if (saved) {
    std::string current;
    // When the engine is not ready, current stays empty, so a listed saved output is set again and
    // a missing one is left alone.
    if (auto api = engine_ready(state)) {
      current = engine_get_property_string(**api, property::kAudioDevice).value_or("");
    }
    const AudioDevice* match = nullptr;
    for (const auto& d : visible) {
      if (d.name == *saved) {
        match = &d;
        break;
      }
    }
    if (match != nullptr) {
      if (current != *saved) {
        engine_set_property(state, property::kAudioDevice, *saved);
        if (state.audio_fallback.exchange(false)) {
          emit_notice(
              state,
              kBackOn + (match->description.empty() ? match->name : match->description) + ".");
        }
      }
    } else if (current == *saved) {
      engine_set_property(state, property::kAudioDevice, "auto");
      state.audio_fallback = true;
      emit_notice(state, kDisconnected);
    }
  }

  std::vector<json::Value> items;
  for (const auto& d : visible) {
    items.push_back(json::Value::object({{"name", json::Value::string(d.name)},
                                         {"description", json::Value::string(d.description)}}));
  }
  return json::Value::array(std::move(items));
}

}  // namespace zuvan
