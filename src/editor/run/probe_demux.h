// Probing a file in this process through FFmpeg's demuxing library instead of starting ffprobe:
// the file opened as ffprobe opens it and the members of its report that the editor reads
// ("-show_format -show_streams -show_data_hash CRC32") written as ffprobe writes them, then
// read by the same reader,
// so that both give the same MediaInfo. A tool's start costs more than the probe of a file.
#pragma once

#include <string>

#include "core/result.h"
#include "editor/model/media_info.h"
#include "editor/run/demux_input.h"
#include "editor/run/demux_library.h"
#include "editor/run/tool_process.h"

namespace zuvan {

// The MediaInfo of `path` (not a raw stream, which is never probed). Fails as an ffprobe run
// fails: the file's own error, "Cancelled." when `limits.cancel` is set, the time limit's text
// past `limits.time_limit`.
Result<MediaInfo> demux_media_info(const DemuxLibrary& lib, const std::string& path,
                                   const ToolLimits& limits = {});

// demux_media_info of the file `input` opened from `path`.
Result<MediaInfo> demux_media_info(DemuxInput& input, const std::string& path);

}  // namespace zuvan
