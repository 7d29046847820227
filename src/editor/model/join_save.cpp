#include "editor/model/join_save.h"

#include <algorithm>

#include "core/numbers.h"
#include "editor/model/format_traits.h"
#include "editor/model/stream_args.h"

namespace zuvan {

Status check_join_count(std::size_t files) {
  if (files < 2) return error("Choose at least one more video to join.");
  if (files > 100) return error("Up to 100 videos can be joined at once.");
  return {};
}

std::vector<std::string> join_args(const MediaInfo& first, const OutputContainer& container,
                                   const std::string& list, const std::string& result) {
  // The files' time line is the list's where the first file's MP4 edit list may hide what
  // comes before its start, pictures or the sound's first samples (AAC's priming): they come
  // before 0 and stay hidden (the result's edit list), where without -copyts the tool would
  // move everything later to show them, the sound's priming played. (Elsewhere the tool's own
  // time line is kept: it copies 100 short files some 5 % faster.)
  std::vector<std::string> args;
  if (format_traits(first.format).edit_list_may_hide_start) args.push_back("-copyts");
  args.insert(args.end(), {"-f", "concat", "-safe", "0", "-i", list});
  for (std::size_t i = 0; i < first.streams.size(); ++i) {
    if (is_join_track(first.streams[i])) {
      args.insert(args.end(), {"-map", "0:" + numbers::integer(std::uint64_t{i})});
    }
  }
  // The concat demuxer drops the display rotation, so the first file's is written again, as
  // an output option (the tool has no input option for it).
  const StreamInfo* video = real_video_stream(first);
  if (video != nullptr && video->rotation_cw != 0 && container.family == ContainerFamily::Mp4) {
    const auto rotation = rotation_metadata_args(video->rotation_cw);
    args.insert(args.end(), rotation.begin(), rotation.end());
  }
  args.insert(args.end(), {"-c", "copy", "-map_chapters", "-1"});
  if (container.family == ContainerFamily::Mp4)
    args.insert(args.end(), {"-movflags", "+faststart"});
  if (container.m2ts) args.insert(args.end(), {"-mpegts_m2ts_mode", "1"});
  args.insert(args.end(), {"-f", container.muxer, result});
  return args;
}

std::vector<std::string> rewrap_args(const MediaInfo& file, const JoinLayout& layout,
                                     std::size_t position, const std::string& input,
                                     const std::string& output) {
  std::vector<std::string> args{"-i", input};
  for (const auto& track : join_tracks(file.streams))
    args.insert(args.end(), {"-map", "0:" + numbers::integer(track.position)});
  args.insert(args.end(), {"-c", "copy", "-map_chapters", "-1"});
  // Counted in the packets' own durations: the filter's time base is not always the one its
  // packets come in when the muxer is given another unit.
  if (position < layout.earlier_decoding.size() && layout.earlier_decoding[position] > 0) {
    args.insert(args.end(),
                {"-bsf:v", "setts=dts=DTS-" + numbers::integer(layout.earlier_decoding[position]) +
                               "*DURATION"});
  }
  if (layout.container.family == ContainerFamily::Mp4 && layout.video_timescale > 0) {
    args.insert(args.end(), {"-video_track_timescale", numbers::integer(layout.video_timescale)});
  }
  args.insert(args.end(), {"-f", layout.container.muxer, output});
  return args;
}

MediaInfo rewrapped_info(const MediaInfo& file) {
  MediaInfo info = file;
  info.streams.clear();
  for (const auto& s : file.streams) {
    if (!is_join_track(s)) continue;
    info.streams.push_back(s);
    info.streams.back().index = info.streams.size() - 1;
  }
  return info;
}

std::optional<std::string> join_subtitle_note(const std::vector<MediaInfo>& files) {
  const auto has_subtitles = [](const MediaInfo& file) {
    return std::any_of(file.streams.begin(), file.streams.end(),
                       [](const StreamInfo& s) { return s.kind == StreamKind::Subtitle; });
  };
  if (std::none_of(files.begin(), files.end(), has_subtitles)) return std::nullopt;
  return "Subtitle tracks aren't joined (only video and sound).";
}

std::optional<std::string> join_avi_mp3_note(const std::vector<MediaInfo>& files) {
  const auto avi_mp3 = [](const MediaInfo& file) {
    return file.format == "avi" &&
           std::any_of(file.streams.begin(), file.streams.end(), [](const StreamInfo& s) {
             return s.kind == StreamKind::Audio && s.codec == "mp3";
           });
  };
  if (files.size() < 2 || std::none_of(files.begin(), files.end(), avi_mp3)) return std::nullopt;
  return "MP3 sound in AVI files is joined in whole packets, so at each join the sound may "
         "drift up to about 70 ms from the picture.";
}

std::optional<std::string> join_chapters_note(const std::vector<MediaInfo>& files) {
  if (std::none_of(files.begin(), files.end(),
                   [](const MediaInfo& file) { return file.chapters > 0; })) {
    return std::nullopt;
  }
  return "Chapters aren't kept when videos are joined.";
}

}  // namespace zuvan
