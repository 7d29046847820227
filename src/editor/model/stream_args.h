// The stream part of a copying ffmpeg command line (maps, codecs, metadata, muxer) and the
// silencing of muted stretches when the sound is re-encoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/model/added_subtitles.h"
#include "editor/model/edit_plan.h"
#include "editor/model/media_info.h"
#include "editor/model/output_container.h"
#include "editor/model/track_selection.h"

namespace zuvan {

// A time on a command line or in a filter: exactly three decimals ("12.500").
std::string seconds_arg(double seconds);

// A time to the microsecond ("12.500000"), where a millisecond off would show: offsets of
// time lines and the ends of cuts.
std::string precise_seconds_arg(double seconds);

// Which of ffmpeg's inputs the streams come from: the source's video, the subtitle tracks it
// copies as they are, its other streams, and the first added subtitle file (the others follow
// it).
struct StreamInputs {
  std::size_t video = 0;
  std::size_t copied_subtitles = 0;
  std::size_t others = 0;
  std::size_t first_added = 1;
};

// Maps of the kept streams (and attachments), the added subtitle files, copying with the
// needed subtitle conversions, the sound re-encoded as AAC through `filter` when one is given,
// chapters (dropped unless kept), metadata and the muxer.
std::vector<std::string> audio_stream_args(const TrackSelection& selection,
                                           const std::vector<StreamInfo>& streams,
                                           const OutputContainer& container,
                                           const std::vector<AddedSubtitle>& added,
                                           const std::optional<std::string>& filter,
                                           bool keep_chapters, const StreamInputs& inputs = {});

// The sound streams re-encoded as AAC through `filter`: "-c:a:N" "aac" "-b:a:N" rate
// "-filter:a:N" filter for the N-th of them.
std::vector<std::string> sound_reencode_args(const std::vector<StreamInfo>& sounds,
                                             const std::string& filter);

// The AAC bit rate for re-encoding a sound stream: at least 128 kbit/s over its own rate, or
// 96 kbit/s a channel when it has none; at most 512 kbit/s.
std::uint64_t aac_bitrate(const StreamInfo& stream);

// The muted stretches on the result's time line: each mute's overlap with each kept segment,
// placed after the lengths of the segments before it (measured ones where given).
std::vector<TimeRange> map_mutes_to_output(const std::vector<TimeRange>& mutes,
                                           const std::vector<PlanSegment>& segments,
                                           const std::vector<double>& lengths);

// "volume=enable='between(t,1.000,2.000)+…':volume=0" over non-empty ranges.
std::string mute_filter(const std::vector<TimeRange>& ranges);

// "-metadata:s:v:0" "rotate=R": the result's video shown turned `clockwise` degrees, R being
// that turn anticlockwise in [0, 360), as the MP4 writer takes it. An output option, placed
// before the output's path; only the MP4 family stores it.
std::vector<std::string> rotation_metadata_args(std::int32_t clockwise);

}  // namespace zuvan
