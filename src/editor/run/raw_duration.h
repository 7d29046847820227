// The length of the container-less stream the player has open, from its key-point index.
#pragma once

#include <optional>
#include <string_view>

namespace zuvan {

class PlayerState;

// Frames counted ÷ frame rate (25 when the index knows none), when the player's open raw
// stream is this path and its index is complete; none otherwise. Takes the player's raw
// stream lock, then the index's, and only reads.
std::optional<double> raw_stream_duration(PlayerState& player, std::string_view path);

}  // namespace zuvan
