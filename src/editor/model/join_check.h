// Whether files can be joined by copying their streams one after another into one container,
// and if not, the first difference as a sentence that names the two files.
//
// The join copies by stream position: the first file decides the output's streams, and each
// later file's stream N is written to output stream N. So beyond equal codecs, picture sizes
// and sound settings, every video and sound track must sit at the same stream position in
// every file: a subtitle or cover picture standing before a track in one file only would
// push that file's sound into another track (measured: the result is broken although the
// tool reports success).
//
// The tool lays the files end to end keeping each packet's timestamp as a count of its
// stream's time base, read as a count of the first file's: a file whose time bases differ
// (another container, another frame rate) comes out crammed together or stretched apart, and
// one packed by another container (MPEG-TS sound, for one) may not be written at all. Such
// files are first copied into the result's container with its time bases (rewrapped), where
// that container's time bases can be told beforehand; elsewhere the check refuses them.
//
// The result keeps the codec settings that the first file keeps apart from its packets; the
// later files' packets are decoded with them. H.264's are put before each key frame as the tool
// joins, and MPEG-TS and MPEG-PS files carry theirs in the packets, but a later file's HEVC
// video (or any other) encoded with other settings would not decode: the check refuses it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"
#include "editor/model/output_container.h"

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
  TimeBase time_base;
  std::string settings_hash;
};

// How the files are joined: which of them are rewrapped first, and the time unit that rewraps
// into the MP4 family give the video (its sound takes its sample rate).
struct JoinLayout {
  OutputContainer container;  // the result's
  std::vector<bool> rewrap;   // by file, in the files' order
  std::int64_t video_timescale = 0;
  // By file (empty where none): by how many of its video's frames its rewrap moves the
  // decoding times earlier, so that it is decoded as far ahead of its pictures as any file
  // after it.
  std::vector<std::int64_t> earlier_decoding;
};

// Whether the join copies `stream`: sound, and video that is not a cover picture.
bool is_join_track(const StreamInfo& stream);

// The streams that the join copies, in stream order.
std::vector<JoinTrack> join_tracks(const std::vector<StreamInfo>& streams);

// The file name with its extension, or the whole path when it has no last component.
std::string join_file_name(std::string_view path);

// The layout of a join of `files` into a result of `format`, or the reason they can't be joined
// right by copying: the first difference of their tracks (their video's settings among them),
// else files whose containers or time bases differ where the result's container is not one
// whose time bases a rewrap can be given (the MP4 family, Matroska, WebM and MPEG-TS). Files
// whose containers and time bases are all the first's are joined as they are, except into the
// MP4 family where a later file's video is decoded further ahead of its pictures than an
// earlier one's (B-frames after none; known from the probe): a track's decoding times must rise
// from file to file, so the earlier file is rewrapped with its decoding times moved earlier by
// whole frames, where that leaves its time bases as they are and it hides nothing at its start.
Result<JoinLayout> join_layout(const std::vector<MediaInfo>& files, ExportFormat format);

// None when every file can be joined to the first by copying into a result of `format`, else
// the reason (join_layout's).
std::optional<std::string> check_joinable(const std::vector<MediaInfo>& files,
                                          ExportFormat format = ExportFormat::Same);

// Whether the join must know if `files[i]` hides pictures at its start (an MP4 edit list that
// begins after the key frame its pictures are decoded from): a file of the MP4 family with
// video, after the first, or first where the result can't keep them hidden (no MP4, or the file
// rewrapped).
bool join_asks_hidden_start(const std::vector<MediaInfo>& files, const JoinLayout& layout,
                            std::size_t i);

// The refusal of a join whose files `hides` (by file; a file not asked about counts as hiding
// nothing) hide pictures at their start where the join can't keep them hidden: the tool lays
// a file end to end whole, so its hidden pictures would show (and put every later picture
// behind its sound); only an MP4 result that begins with the file hides them again. A first
// file that also starts its picture late is refused (late_hidden_video_refusal).
std::optional<std::string> hidden_start_refusal(const std::vector<MediaInfo>& files,
                                                const JoinLayout& layout,
                                                const std::vector<bool>& hides);

// The seconds of the join's tool runs: each rewrap as long as its file, then the whole.
double join_run_seconds(const std::vector<MediaInfo>& files, const JoinLayout& layout);

// "These videos can't be joined without re-encoding: {reason}".
std::string join_incompatible_error(std::string_view reason);

}  // namespace zuvan
