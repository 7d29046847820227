// Subtitle files the user adds to a video save: which files are taken, the command-line inputs
// of their copies, and the language and title each added track gets from its file name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvan {

// The largest subtitle file taken (20 MiB).
inline constexpr std::size_t kMaxSubtitleFileBytes = std::size_t{20} << 20;

// One added file: its place in the request's list and its UTF-8 copy in the work folder.
struct AddedSubtitle {
  std::size_t n = 0;
  std::string copy;  // the copy's path, "added-{n}.{ext}"
};

// The lower-case extension of a subtitle file the editor takes ("srt", "ass", "ssa", "vtt"), or
// none.
std::optional<std::string> added_subtitle_ext(std::string_view path);

// ffmpeg's reader for a copy by its extension ("srt", "ass", "webvtt"). Naming it spares the
// content probe, which refuses a SubRip file without cues.
std::string_view subtitle_demuxer(std::string_view copy_path);

// "-f", the reader, "-i", the copy for each input (given in the tools' path form), in order.
std::vector<std::string> added_subtitle_inputs(const std::vector<std::string>& copy_args);

// The language (when the file name's last part before the extension names one) and the title
// (the file name without its extension) of each added track, from output subtitle stream
// `first` on.
std::vector<std::string> subtitle_metadata_args(const std::vector<std::string>& paths,
                                                std::size_t first);

}  // namespace zuvan
