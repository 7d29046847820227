// Keeping the picture's video filter chain (engine/video_filter_chain.h) in line with the
// picture levels, the deinterlacing mode the page chose and the frames the file has shown.
//
// In "auto" the deinterlacer works only once the file has shown a frame marked interlaced
// (the engine's "video-frame-info/interlaced"); until then it stands in the chain disabled,
// which costs nothing, so that a progressive video plays and seeks without it. The frames
// that leave a deinterlacer are no longer marked interlaced, so once the file has shown one
// the deinterlacer stays until the next file; it hands progressive frames on untouched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "engine/video_filter_chain.h"

namespace zuvan {

class EngineApi;
class PlayerState;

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

// Starts the observation of the frames' interlaced flag ("video-frame-info/interlaced", its row
// in engine/property_names.h), which the player's reactions pass to note_interlaced_frame.
Status observe_interlaced_frames(const EngineApi& engine);

}  // namespace zuvan
