/*
 * Applies the saved audio output when the player starts and arranges for the engine's output list
 * to be observed. restore_audio_device forgets a saved name that names a foreign audio system or a
 * hands-free device. It sets the name when the visible list has it, and otherwise raises
 * audio_fallback. observe_audio_devices lets one caller subscribe through the audio_list_observed
 * flag, and clears the flag on failure so that a later call can try again.
 */
#include "player/audio_choice.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "core/text.h"
#include "core/thread_owner.h"
#include "engine/audio_outputs.h"
#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "engine/property_names.h"

namespace zuvan {

void restore_audio_device(PlayerState& state) {
  const auto saved = state.settings.with([](Settings& s) { return s.audio_device; });
  if (!saved) return;
  const auto devices = read_audio_devices(state);
  bool forget = is_foreign_audio_system(*saved);
  for (const auto& d : devices) {
    if (d.name == *saved && is_hands_free("", d.description)) forget = true;
  }
  if (forget) {
    // The live copy only; settings.json learns of it with the next save.
    state.settings.with([](Settings& s) { s.audio_device.reset(); });
    return;
  }
  const auto visible = visible_audio_outputs(devices);
  bool listed = false;
  for (const auto& d : visible) {
    if (d.name == *saved) listed = true;
  }
  if (listed) {
    engine_set_property(state, property::kAudioDevice, *saved);
  } else {
    // The engine keeps its default output; follow_audio_devices sets the saved name, with a
    // notice, once it is listed.
    state.audio_fallback = true;
  }
  observe_audio_devices(state);
}

void observe_audio_devices(PlayerState& state) {
  // exchange tests and sets in one step, so two racing callers never both subscribe.
  if (state.audio_list_observed.exchange(true)) return;
  Status observed = [&]() -> Status {
    auto api = engine_ready(state);
    if (!api) return std::move(api).take_error();
    return observe_property(**api, *find_property(property::kAudioDeviceList));
  }();
  if (!observed) {
    log_stderr(std::string(property::kAudioDeviceList) + ": " + observed.error());
    state.audio_list_observed = false;
  }
}

void delayed_audio_observe(PlayerState& state, const std::stop_token& stop) {
  if (!wait_unless_stopped(stop, std::chrono::seconds(3))) return;
  if (state.audio_list_pending.exchange(false)) observe_audio_devices(state);
}

}  // namespace zuvan
