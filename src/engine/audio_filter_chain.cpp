/*
 * Sends the engine's "af" chain, built from night mode and the editor preview's switches, and
 * reads night mode from the settings.
 */
#include "engine/audio_filter_chain.h"

#include <string>

#include "engine/engine_calls.h"
#include "engine/engine_options.h"
#include "settings/settings.h"

namespace zuvan {

Status send_filter_chain(PlayerState& player, const EngineApi& engine, bool night) {
  const std::string chain =
      audio_filter_chain(night, player.edit_preview_on, player.edit_preview_muted);
  // One "set" replaces the whole chain.
  return engine_command(engine, {"set", "af", chain});
}

bool night_mode(PlayerState& player) {
  return player.settings.with([](const Settings& s) { return s.night_mode; });
}

}  // namespace zuvan
