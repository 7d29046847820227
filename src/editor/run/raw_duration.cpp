/*
 * Reads the length of the player's open raw stream under its lock.
 */
#include "editor/run/raw_duration.h"

#include "engine/player_state.h"
#include "raw/raw_info.h"

namespace zuvan {

std::optional<double> raw_stream_duration(PlayerState& player, std::string_view path) {
  return player.raw.with([&](const std::optional<RawStream>& raw) -> std::optional<double> {
    // Another path or a missing index gives no length.
    if (!raw || raw->path != path || !raw->index) return std::nullopt;
    return raw_duration(*raw->index);
  });
}

}  // namespace zuvan
