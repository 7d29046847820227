#include "editor/run/raw_duration.h"

#include <mutex>

#include "engine/player_state.h"

namespace zuvan {

std::optional<double> raw_stream_duration(PlayerState& player, std::string_view path) {
  return player.raw.with([&](const std::optional<RawStream>& raw) -> std::optional<double> {
    if (!raw || raw->path != path || !raw->index) return std::nullopt;
    std::lock_guard lock(raw->index->mutex);
    const RawIndexData& index = raw->index->data;
    if (!index.complete) return std::nullopt;
    double fps = 25;
    if (index.fps && index.fps->num > 0 && index.fps->den > 0) {
      fps = static_cast<double>(index.fps->num) / static_cast<double>(index.fps->den);
    }
    return static_cast<double>(index.total_frames) / fps;
  });
}

}  // namespace zuvan
