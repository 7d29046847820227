/*
 * Builds the ffmpeg arguments for saving only one sound track. sound_track picks the track,
 * sound_container the container, and sound_codec either copy or the same lossless codec.
 * sound_run_args does a whole file, or the plan's first segment, in one run. For several segments,
 * sound_piece_args cuts each into a Matroska piece and sound_join_args joins them from a concat
 * list. Every cut opens the source up to kMostPreroll seconds before its start, then cuts from
 * that pre-roll.
 */
#include "editor/model/sound_save.h"

#include <algorithm>

#include "core/numbers.h"
#include "editor/model/edit_times.h"
#include "editor/model/stream_args.h"
#include "editor/model/track_selection.h"

namespace zuvan {

namespace {

constexpr double kMostPreroll = 5.0;

// Where the source is opened for a cut at `start`, `pre` seconds before it: nowhere for a cut
// from the file's start, which is read from its beginning (a seek to 0 lands where a video's
// first key frame is decoded, and the sound that begins before it would be lost).
std::vector<std::string> input_seek(double start, double pre) {
  // A start at or within kSameInstant of 0 gets no seek.
  if (start <= kSameInstant) return {};
  return {"-ss", seconds_arg(start - pre)};
}

Error no_sound() {
  return error("This video has no sound to save.");
}

}  // namespace

// A named index that is found but is not audio fails. A named index missing from the file falls
// back to the first audio stream that is not an attached picture.
Result<StreamInfo> sound_track(const ExportRequest& request,
                               const std::vector<StreamInfo>& streams) {
  if (request.audio_stream) {
    if (const StreamInfo* named = stream_by_index(streams, *request.audio_stream)) {
      if (named->kind != StreamKind::Audio) return no_sound();
      return *named;
    }
  }
  for (const auto& s : streams) {
    if (s.kind == StreamKind::Audio && !s.attached_pic) return s;
  }
  return no_sound();
}

OutputContainer sound_container(const StreamInfo& track, bool reencoded) {
  // Re-encoded sound always goes into m4a through the ipod muxer.
  if (reencoded) return {"m4a", "ipod", false, ContainerFamily::Mp4};
  return audio_container(track.codec);
}

bool encoded_without_loss(std::string_view codec) {
  return codec == "flac" || codec == "alac" || codec.starts_with("pcm_");
}

// Copy is used for a whole file or when the container differs from the track's own. Otherwise a
// lossless codec is re-encoded as itself ("pcm_s16le" stays "pcm_s16le"), and any other codec is
// copied.
std::string sound_codec(const StreamInfo& track, const OutputContainer& container, bool whole) {
  if (whole || container != audio_container(track.codec)) return "copy";
  return encoded_without_loss(track.codec) ? track.codec : "copy";
}

void use_sound_codec(std::vector<std::string>& args, const std::string& codec) {
  // Replaces the value after the first "-c". Arguments without one are left unchanged.
  const auto c = std::find(args.begin(), args.end(), "-c");
  if (c != args.end() && c + 1 != args.end()) *(c + 1) = codec;
}

// A start of 3 gives 3; a start of 12 gives 5.
double sound_preroll(double start) {
  return std::min(start, kMostPreroll);
}

std::vector<std::string> cut_time_args(double start, double length) {
  return {"-ss", seconds_arg(start), "-t", seconds_arg(length)};
}

std::vector<std::string> sound_run_args(const StreamInfo& track, const OutputContainer& container,
                                        const EditPlan& plan,
                                        const std::vector<TimeRange>& result_mutes,
                                        const std::string& source, const std::string& result) {
  // A plan with no segments is taken as one segment from 0 to its duration.
  const PlanSegment segment =
      plan.segments.empty() ? PlanSegment{0, plan.duration, 0} : plan.segments.front();
  // For a segment from 12 to 20: pre is 5, the input seek is 7, and the output takes 8 seconds
  // starting 5 seconds in. The result-relative mutes move by pre, so a mute at 1..2 becomes 6..7
  // on the time the filter sees.
  const double pre = plan.whole ? 0 : sound_preroll(segment.start);
  std::vector<TimeRange> ranges = result_mutes;
  for (auto& r : ranges) {
    r.start += pre;
    r.end += pre;
  }
  std::vector<std::string> args;
  if (!plan.whole) args = input_seek(segment.start, pre);
  args.insert(args.end(), {"-i", source});
  if (!plan.whole) {
    const auto cut = cut_time_args(pre, segment.end - segment.start);
    args.insert(args.end(), cut.begin(), cut.end());
  }
  const TrackSelection selection{{{track.index, std::nullopt}}, {}, false};
  auto streams = audio_stream_args(
      selection, {track}, container, {},
      ranges.empty() ? std::nullopt : std::optional(mute_filter(ranges)), plan.whole);
  // Runs after audio_stream_args so that the codec it wrote after "-c" is replaced.
  use_sound_codec(streams, sound_codec(track, container, plan.whole));
  args.insert(args.end(), streams.begin(), streams.end());
  args.insert(args.end(), {"-vn", "-sn", "-dn"});
  // Only cuts reset their timestamps to start at zero.
  if (!plan.whole) args.insert(args.end(), {"-avoid_negative_ts", "make_zero"});
  args.push_back(result);
  return args;
}

std::vector<std::string> sound_piece_args(const StreamInfo& track, const PlanSegment& segment,
                                          const std::string& codec, const std::string& source,
                                          const std::string& piece) {
  // A piece is always a cut, so it always seeks and takes its pre-roll.
  const double pre = sound_preroll(segment.start);
  std::vector<std::string> args = input_seek(segment.start, pre);
  args.insert(args.end(), {"-i", source});
  const auto cut = cut_time_args(pre, segment.end - segment.start);
  args.insert(args.end(), cut.begin(), cut.end());
  args.insert(args.end(), {"-map", "0:" + numbers::integer(track.index), "-c", codec, "-vn", "-sn",
                           "-avoid_negative_ts", "make_zero", "-f", "matroska", piece});
  return args;
}

std::vector<std::string> sound_join_args(const StreamInfo& track, const OutputContainer& container,
                                         const std::string& codec,
                                         const std::optional<std::string>& filter,
                                         const std::string& list, const std::string& result) {
  // The list is read with the concat demuxer, with -safe 0 so any path is accepted. Its single
  // stream 0:0 is mapped, and chapters are dropped.
  std::vector<std::string> args = {"-f", "concat", "-safe",         "0", "-i", list, "-map", "0:0",
                                   "-c", codec,    "-map_chapters", "-1"};
  if (filter) {
    // Placed after "-c", so with a filter the sound is encoded as AAC at aac_bitrate instead of
    // using codec.
    args.insert(args.end(), {"-c:a", "aac", "-b:a", numbers::integer(aac_bitrate(track)),
                             "-filter:a", *filter});
  }
  // Only MP4-family results are given +faststart.
  if (container.family == ContainerFamily::Mp4)
    args.insert(args.end(), {"-movflags", "+faststart"});
  args.insert(args.end(), {"-f", container.muxer, result});
  return args;
}

}  // namespace zuvan
