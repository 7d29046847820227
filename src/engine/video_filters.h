// The picture's video filter chain ("vf"). The software renderer ignores the engine's own
// equaliser, and the engine's own deinterlacer has no mode that spares progressive frames, so
// the chain carries both: FFmpeg's "eq" filter for the engine's "brightness" and "contrast"
// (which the page sets and reads as the engine's properties), then a deinterlacer for the
// mode the page chose. The engine's own "deinterlace" stays off.
//
// In "auto" the deinterlacer works only once the file has shown a frame marked interlaced
// (the engine's "video-frame-info/interlaced"); until then it stands in the chain disabled,
// which costs nothing, so that a progressive video plays and seeks without it. The frames
// that leave a deinterlacer are no longer marked interlaced, so once the file has shown one
// the deinterlacer stays until the next file; it hands progressive frames on untouched.
#pragma once

#include <mpv/client.h>

#include <cstdint>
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
// frames marked interlaced once `interlaced` (the file has shown one) and is disabled before,
// "yes" deinterlaces every frame, "no" none.
std::string video_filter_chain(double brightness, double contrast, std::string_view deinterlace,
                               bool interlaced);

// Builds the chain from the engine's "brightness" and "contrast" and the wanted deinterlacing
// mode, and sends it when it differs from the chain last sent. `deinterlace`, when given,
// becomes the wanted mode; it is kept only when the engine takes the chain.
Status update_video_filters(PlayerState& state, const EngineApi& engine,
                            std::optional<std::string_view> deinterlace = std::nullopt);

// A new file: deinterlacing back to "auto", and no interlaced frame seen yet.
Status start_video_filters_for_file(PlayerState& state, const EngineApi& engine);

// The engine starts a file (not a raw stream's reopen): none of its frames has been seen yet.
// Frames of the last file that the chain of the new open let through unfiltered may have been
// taken for the new file's.
Status forget_interlaced_frames(PlayerState& state, const EngineApi& engine);

// The engine showed a frame marked interlaced (or says the frame on screen is): from now on
// until the next file, "auto" deinterlaces.
Status note_interlaced_frame(PlayerState& state, const EngineApi& engine);

// Asks the engine whether the frame on screen is marked interlaced, and notes it when it is;
// nothing when "auto" deinterlaces already or another mode is chosen. For the start of a file,
// whose first frame gives no change of the observed flag when the last file's ended the same.
Status check_interlaced_frame(PlayerState& state, const EngineApi& engine);

// Starts the observation of the frames' interlaced flag ("video-frame-info/interlaced",
// reply id kInterlacedReplyId, after the properties observed for the page), which the event
// loop passes to note_interlaced_frame.
inline constexpr std::uint64_t kInterlacedReplyId = 33;
Status observe_interlaced_frames(const EngineApi& engine);

// The deinterlacing mode that the engine's "vf" (in its node form) holds, as the page names
// it: "auto", "yes" or "no". Null without a value.
json::Value deinterlace_in_force(const mpv_node* vf);

}  // namespace zuvan
