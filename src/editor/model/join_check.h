// Whether files can be joined by copying their streams one after another into one container,
// and if not, the first difference as a sentence that names the two files.
//
// The join copies by stream position: the first file decides the output's streams, and each
// later file's stream N is written to output stream N. So beyond equal codecs, picture sizes
// and sound settings, every video and sound track must sit at the same stream position in
// every file: a subtitle or cover picture standing before a track in one file only would
// push that file's sound into another track (measured: the result is broken although the
// tool reports success).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/media_info.h"

namespace zuvan {

// What the check compares of one video or sound track.
struct JoinTrack {
  std::uint64_t position = 0;  // the stream's index in its file
  StreamKind kind = StreamKind::Video;
  std::string codec;
  std::optional<std::uint32_t> width;  // video
  std::optional<std::uint32_t> height;
  std::optional<std::uint32_t> sample_rate;  // audio
  std::optional<std::uint32_t> channels;
};

// The sound streams and the video streams that are not cover pictures, in stream order.
std::vector<JoinTrack> join_tracks(const std::vector<StreamInfo>& streams);

// The file name with its extension, or the whole path when it has no last component.
std::string join_file_name(std::string_view path);

// None when every file can be joined to the first by copying, else the reason.
std::optional<std::string> check_joinable(const std::vector<MediaInfo>& files);

// "These videos can't be joined without re-encoding: {reason}".
std::string join_incompatible_error(std::string_view reason);

}  // namespace zuvan
