// The picture's video filter chain ("vf"). The software renderer ignores the engine's own
// equaliser, and the engine's own deinterlacer has no mode that spares progressive frames, so
// the chain carries both: FFmpeg's "eq" filter for the engine's "brightness" and "contrast"
// (which the page sets and reads as the engine's properties), then a deinterlacer for the
// mode the page chose. The engine's own "deinterlace" stays off.
#pragma once

#include <mpv/client.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/json_value.h"
#include "core/result.h"

namespace zuvan {

class EngineApi;
class PlayerState;

// The chain for the picture levels (-100..100, as the engine's properties hold them; "eq"
// is left out while both are 0) and the deinterlacing mode: "auto" deinterlaces only the
// frames marked interlaced, "yes" every frame, "no" none.
std::string video_filter_chain(double brightness, double contrast, std::string_view deinterlace);

// Builds the chain from the engine's "brightness" and "contrast" and the wanted deinterlacing
// mode, and sends it when it differs from the chain last sent. `deinterlace`, when given,
// becomes the wanted mode; it is kept only when the engine takes the chain.
Status update_video_filters(PlayerState& state, const EngineApi& engine,
                            std::optional<std::string_view> deinterlace = std::nullopt);

// The deinterlacing mode that the engine's "vf" (in its node form) holds, as the page names
// it: "auto", "yes" or "no". Null without a value.
json::Value deinterlace_in_force(const mpv_node* vf);

}  // namespace zuvan
