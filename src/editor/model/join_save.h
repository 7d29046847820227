// The join of several files into one by copying their streams one after another: the count
// of files allowed and the ffmpeg command line over their ffconcat list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/model/media_info.h"
#include "editor/model/output_container.h"

namespace zuvan {

// 2 to 100 files: "Choose at least one more video to join.", "Up to 100 videos can be joined
// at once."
Status check_join_count(std::size_t files);

// The arguments after ffmpeg's fixed prefix: the list read by the concat demuxer, the first
// file's video and sound streams copied without chapters and with its rotation (MP4 family),
// and the container's muxer writing `result`.
std::vector<std::string> join_args(const MediaInfo& first, const OutputContainer& container,
                                   const std::string& list, const std::string& result);

// Said when the first file has subtitle tracks, which the join leaves out.
std::optional<std::string> join_subtitle_note(const MediaInfo& first);

}  // namespace zuvan
