// The text of the picture's video filter chain ("vf") and the deinterlacing mode read back from
// it. The software renderer ignores the engine's own equaliser, and the engine's own
// deinterlacer has no mode that spares progressive frames, so the chain carries both: FFmpeg's
// "eq" filter for the engine's "brightness" and "contrast" (which the page sets and reads as
// the engine's properties), then a deinterlacer for the mode the page chose. The engine's own
// "deinterlace" stays off. The player keeps the chain in line (player/video_filters.h).
#pragma once

#include <mpv/client.h>

#include <string>
#include <string_view>

#include "core/json_value.h"

namespace zuvan {

// The chain for the picture levels (-100..100, as the engine's properties hold them; "eq"
// is left out while both are 0) and the deinterlacing mode: "auto" deinterlaces only the
// frames marked interlaced once `interlaced` (the file has shown one) and is disabled before,
// "yes" deinterlaces every frame, "no" none.
std::string video_filter_chain(double brightness, double contrast, std::string_view deinterlace,
                               bool interlaced);

// The deinterlacing mode that the engine's "vf" (in its node form) holds, as the page names
// it: "auto", "yes" or "no". Null without a value.
json::Value deinterlace_in_force(const mpv_node* vf);

}  // namespace zuvan
