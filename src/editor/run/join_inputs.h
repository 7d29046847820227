// What a join learns of its files by reading their packets, beyond their probes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/model/join_check.h"
#include "editor/model/media_info.h"
#include "editor/run/edit_tools.h"
#include "editor/run/tool_process.h"

namespace zuvan {

// hidden_start_refusal for `files` joined as `layout` says: of each file that the join asks
// about (join_asks_hidden_start), what its probe tells (MediaInfo's hides_video_start), else its
// first packets are listed, side by side, and the file hides pictures when its video has
// packets before its start. A listing that fails is the error.
Result<std::optional<std::string>> check_hidden_starts(const EditTools& tools,
                                                       const std::vector<MediaInfo>& files,
                                                       const JoinLayout& layout,
                                                       const ToolLimits& limits = {});

}  // namespace zuvan
