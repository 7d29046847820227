// The audio track a loaded file starts with: a selected APAC track (which the engine cannot
// decode everywhere) is swapped for the file's first AAC track.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvan {

class EngineApi;

// The id of the AAC track to select instead, from the engine's "track-list" JSON; none when
// the selected audio track is not APAC or the file has no AAC track.
std::optional<std::string> aac_track_for_apac(std::string_view track_list_json);

// After a file has loaded: applies the rule to the engine's current tracks.
void prefer_aac_over_apac(const EngineApi& engine);

}  // namespace zuvan
