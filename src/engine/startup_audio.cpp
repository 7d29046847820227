#include "engine/startup_audio.h"

#include <array>

#include "core/text.h"

namespace zuvan {

Result<std::vector<RenderEndpoint>> list_render_endpoints() {
  return error("no endpoint list");
}

StartupAudioStatus check_saved_audio_device(const std::optional<std::string>& saved,
                                            const Result<std::vector<RenderEndpoint>>& endpoints) {
  using Kind = StartupAudioStatus::Kind;
  if (!saved) return {Kind::NotSaved, {}};
  const std::string_view name = *saved;

  // Outputs of sound systems that the player does not drive.
  static constexpr std::array<std::string_view, 3> kUnsupported = {"openal/", "dsound/", "winmm/"};
  for (std::string_view prefix : kUnsupported) {
    if (name.starts_with(prefix)) return {Kind::Unsupported, {}};
  }
  static constexpr std::array<std::string_view, 2> kServer = {"pipewire/", "pulse/"};
  std::string_view id;
  bool server_name = false;
  for (std::string_view prefix : kServer) {
    if (name.starts_with(prefix)) {
      id = name.substr(prefix.size());
      server_name = true;
      break;
    }
  }
  if (!server_name || !endpoints.ok()) return {Kind::Unchecked, {}};

  for (const auto& endpoint : *endpoints) {
    if (equals_ignore_ascii_case(endpoint.id, id)) {
      if (endpoint.hands_free) return {Kind::Unsupported, {}};
      return {Kind::Applied, *saved};
    }
  }
  return {Kind::Missing, {}};
}

}  // namespace zuvan
