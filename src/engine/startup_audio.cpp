/*
 * Sorts a saved audio output into a start-up status: not saved, another sound system, unchecked,
 * applied when an endpoint matches, or missing.
 */
#include "engine/startup_audio.h"

#include "core/text.h"

namespace zuvan {

StartupAudioStatus check_saved_audio_device(const std::optional<std::string>& saved,
                                            const Result<std::vector<RenderEndpoint>>& endpoints) {
  using Kind = StartupAudioStatus::Kind;
  if (!saved) return {Kind::NotSaved, {}};
  const std::string_view name = *saved;

  // Outputs of sound systems that the player does not drive.
  if (is_foreign_audio_system(name)) return {Kind::Unsupported, {}};
  const auto id = sound_server_endpoint_id(name);
  if (!id || !endpoints.ok()) return {Kind::Unchecked, {}};

  for (const auto& endpoint : *endpoints) {
    // Ids are compared ignoring ASCII case. The first match decides, and a hands-free match is
    // refused.
    if (equals_ignore_ascii_case(endpoint.id, *id)) {
      if (endpoint.hands_free) return {Kind::Unsupported, {}};
      return {Kind::Applied, *saved};
    }
  }
  return {Kind::Missing, {}};
}

}  // namespace zuvan
