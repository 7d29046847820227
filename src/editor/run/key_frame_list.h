// Listing the packets of a file's real video stream with ffprobe, and planning a cut with
// them.
#pragma once

#include <filesystem>
#include <vector>

#include "core/result.h"
#include "editor/model/edit_plan.h"
#include "editor/model/key_frames.h"
#include "editor/model/media_info.h"
#include "editor/run/media_probe.h"

namespace zuvan {

// The packets in [from, to] of the file's own time line, in the file's order; ffprobe reads
// only the packets of that stretch. A file without a real video stream has none (ffprobe is
// not run).
Result<std::vector<VideoPacket>> list_video_packets(const std::filesystem::path& ffprobe,
                                                    const MediaInfo& info, double from, double to,
                                                    const ToolLimits& limits = {});

// plan_cuts with the packets that ffprobe lists.
Result<EditPlan> plan_cuts(const std::filesystem::path& ffprobe, const MediaInfo& info,
                           const std::vector<EditOp>& ops, bool sound_only,
                           const ToolLimits& limits = {});

}  // namespace zuvan
