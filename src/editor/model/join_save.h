// The join of several files into one by copying their streams one after another: the count
// of files allowed and the ffmpeg command line over their ffconcat list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/model/join_check.h"
#include "editor/model/media_info.h"
#include "editor/model/output_container.h"

namespace zuvan {

// 2 to 100 files: "Choose at least one more video to join.", "Up to 100 videos can be joined
// at once."
Status check_join_count(std::size_t files);

// The arguments after ffmpeg's fixed prefix: the list read by the concat demuxer (on its own
// time line where the first file's edit list may hide pictures or sound before its start), the
// first file's video and sound streams copied without chapters and with its rotation (MP4
// family), and the container's muxer writing `result`.
std::vector<std::string> join_args(const MediaInfo& first, const OutputContainer& container,
                                   const std::string& list, const std::string& result);

// The arguments after ffmpeg's fixed prefix that rewrap `file`, the layout's file at
// `position` (`input` in the tools' form): its video and sound tracks alone, in their order,
// copied into the layout's container with its time bases, the timestamps from 0 as the tool
// starts them and its video's decoding times moved earlier as the layout says, written to
// `output`.
std::vector<std::string> rewrap_args(const MediaInfo& file, const JoinLayout& layout,
                                     std::size_t position, const std::string& input,
                                     const std::string& output);

// What a rewrap of `file` holds, as the join's command line reads it: its video and sound
// tracks alone, numbered from 0.
MediaInfo rewrapped_info(const MediaInfo& file);

// Said when any of the files has subtitle tracks, which the join leaves out.
std::optional<std::string> join_subtitle_note(const std::vector<MediaInfo>& files);

// Said when AVI files with MP3 sound are joined: the sound of each file is timed by its
// packets, which don't end where the picture does.
std::optional<std::string> join_avi_mp3_note(const std::vector<MediaInfo>& files);

// Said when any of the files has chapters, which the join leaves out.
std::optional<std::string> join_chapters_note(const std::vector<MediaInfo>& files);

}  // namespace zuvan
