#include "editor/model/video_save.h"

#include "core/numbers.h"
#include "core/text.h"
#include "editor/model/request_check.h"
#include "editor/model/stream_args.h"

namespace zuvan {

namespace {

using Family = ContainerFamily;

constexpr double kBFrameShift = 0.13043478260869565;
constexpr double kMostHalfWay = 0.05;

// The output options of a cut. A subtitle packet that starts before the cut (a cue or the gap
// sample of an MP4 text track) is left out: copied, it would start the result's time line
// seconds before the picture and make the result that much longer. The result then starts at
// its first packet.
const std::vector<std::string> kCutTail = {"-copypriorss:s", "0", "-avoid_negative_ts",
                                           "make_zero"};

bool takes_reencoded_sound(Family family) {
  return family == Family::Mp4 || family == Family::Matroska || family == Family::MpegTs ||
         family == Family::Avi || family == Family::Flv;
}

std::string codec_refusal(const std::vector<std::string>& names, const OutputContainer& container,
                          bool rotating) {
  std::string joined;
  for (const auto& name : names) {
    if (!joined.empty()) joined += " and ";
    joined += name;
  }
  return joined + " can't be stored in " + to_ascii_upper(container.ext) +
         " files. Choose MKV instead" + (rotating ? " (rotation then can't be saved)" : "") + ".";
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> copies_of(const std::vector<AddedSubtitle>& added) {
  std::vector<std::string> copies;
  for (const auto& a : added)
    copies.push_back(a.copy);
  return copies;
}

// The output options every shape ends with: the added tracks' names, the rotation, the path.
std::vector<std::string> finish(const VideoSave& save, const ExportRequest& request,
                                std::vector<std::string> args, const std::string& result) {
  args = join(std::move(args), subtitle_metadata_args(request.add_subs, save.kept_subtitles));
  args = join(std::move(args), rotation_args(save, request));
  args.push_back(result);
  return args;
}

std::optional<std::string> result_filter(const VideoSave& save) {
  if (save.result_mutes.empty()) return std::nullopt;
  return mute_filter(save.result_mutes);
}

}  // namespace

Result<VideoSave> prepare_video_save(const ExportRequest& request, const MediaInfo& media,
                                     const EditPlan& plan) {
  ZUVAN_CHECK(check_export_request(request, media.streams));
  VideoSave save;
  // A raw stream is always wrapped into MP4, whatever format was asked for.
  save.container = media.raw ? mp4_container() : video_container(media.path, request.format);
  const StreamInfo* video = real_video_stream(media);
  save.has_video = video != nullptr;
  if (video != nullptr)
    save.total_rotation = ((video->rotation_cw + request.rotate) % 360 + 360) % 360;
  if (request.rotate != 0 && save.container.family != Family::Mp4) {
    save.container = mp4_container();
    save.notes.push_back("Rotation is stored in MP4 files, so the result is an MP4.");
  }
  save.result_mutes = map_mutes_to_output(plan.mutes, plan.segments, {});
  const bool reencoded = !save.result_mutes.empty();
  if (reencoded && !takes_reencoded_sound(save.container.family)) {
    save.container = matroska_container();
    save.notes.push_back(
        "This file type can't take the re-encoded sound, so the result is an MKV.");
  }
  if (save.container.family == Family::Mp4 || save.container.family == Family::WebM) {
    const auto names = uncopyable_codecs(save.container, reencoded, request, media.streams);
    if (!names.empty()) return error(codec_refusal(names, save.container, request.rotate != 0));
  }
  save.selection = select_tracks(request, media.streams, save.container.family);
  save.notes.insert(save.notes.end(), save.selection.notes.begin(), save.selection.notes.end());
  for (const auto& k : save.selection.kept) {
    const StreamInfo* s = stream_by_index(media.streams, k.index);
    if (s != nullptr && s->kind == StreamKind::Subtitle) ++save.kept_subtitles;
  }
  return save;
}

Status check_subtitles_fit(const OutputContainer& container, std::size_t added) {
  if (added == 0 || container.family == Family::Mp4 || container.family == Family::Matroska ||
      container.family == Family::WebM) {
    return {};
  }
  return error(to_ascii_upper(container.ext) + " files can't hold subtitles. Choose MP4 or MKV.");
}

VideoShape video_shape(const MediaInfo& media, const EditPlan& plan, const VideoSave& save) {
  if (media.raw) return VideoShape::RawConversion;
  if (plan.whole) return VideoShape::WholeFile;
  if (plan.segments.size() == 1 && save.result_mutes.empty()) return VideoShape::OneSegment;
  return VideoShape::Pieces;
}

std::optional<double> next_key_frame(const std::vector<double>& key_frames, double start) {
  for (double k : key_frames) {
    if (k > start + kSameInstant) return k;
  }
  return std::nullopt;
}

double cut_start_time(double start, std::optional<double> next_key, const MediaInfo& media) {
  double half = kMostHalfWay;
  if (next_key) half = std::min(std::max((*next_key - start) * 0.5, 0.0), kMostHalfWay);
  bool b_frames = false;
  for (const auto& s : media.streams)
    b_frames = b_frames || (s.kind == StreamKind::Video && s.has_b_frames);
  const bool shifted = b_frames && media.format.find("mov") == std::string::npos &&
                       media.format.find("mxf") == std::string::npos;
  return start + (shifted ? kBFrameShift : 0) + half;
}

std::vector<std::string> rotation_args(const VideoSave& save, const ExportRequest& request) {
  if (save.container.family != Family::Mp4 || !save.has_video ||
      (save.total_rotation == 0 && request.rotate == 0)) {
    return {};
  }
  return {"-metadata:s:v:0",
          "rotate=" + numbers::integer(std::int64_t{(360 - save.total_rotation) % 360})};
}

std::vector<std::string> raw_conversion_args(RawKind kind, FrameRate rate,
                                             const std::string& source, const std::string& result) {
  return {
      "-f",
      kind == RawKind::H264 ? "h264" : "hevc",
      "-framerate",
      numbers::integer(std::uint64_t{rate.num}) + "/" + numbers::integer(std::uint64_t{rate.den}),
      "-i",
      source,
      "-map",
      "0:v:0",
      "-c",
      "copy",
      "-movflags",
      "+faststart",
      "-f",
      "mp4",
      result};
}

std::vector<std::string> whole_file_args(const VideoSave& save, const ExportRequest& request,
                                         const MediaInfo& media, const std::string& source,
                                         const std::vector<AddedSubtitle>& added,
                                         const std::string& result) {
  std::vector<std::string> args = {"-i", source};
  args = join(std::move(args), added_subtitle_inputs(copies_of(added)));
  args = join(std::move(args), audio_stream_args(save.selection, media.streams, save.container,
                                                 added, result_filter(save), true));
  return finish(save, request, std::move(args), result);
}

std::vector<std::string> one_segment_args(const VideoSave& save, const ExportRequest& request,
                                          const MediaInfo& media, const std::string& source,
                                          double seek, double end,
                                          const std::vector<AddedSubtitle>& added,
                                          const std::string& result) {
  std::vector<std::string> args = {"-ss", seconds_arg(seek), "-to", seconds_arg(end), "-i", source};
  args = join(std::move(args), added_subtitle_inputs(copies_of(added)));
  args = join(std::move(args), audio_stream_args(save.selection, media.streams, save.container,
                                                 added, std::nullopt, false));
  args = join(std::move(args), kCutTail);
  return finish(save, request, std::move(args), result);
}

std::vector<std::string> piece_args(const VideoSave& save, const MediaInfo& media,
                                    const std::string& source, double seek, double end,
                                    const std::vector<AddedSubtitle>& added,
                                    const std::string& piece) {
  const TrackSelection tracks{matroska_piece_tracks(save.selection.kept, media.streams), {}, false};
  std::vector<std::string> args = {"-ss", seconds_arg(seek), "-to", seconds_arg(end), "-i", source};
  args = join(std::move(args), added_subtitle_inputs(copies_of(added)));
  args = join(std::move(args), audio_stream_args(tracks, media.streams, matroska_container(), added,
                                                 std::nullopt, false));
  args = join(std::move(args), kCutTail);
  args.push_back(piece);
  return args;
}

std::vector<std::string> pieces_join_args(const VideoSave& save, const ExportRequest& request,
                                          const MediaInfo& media,
                                          const std::vector<AddedSubtitle>& added,
                                          const std::string& list,
                                          const std::optional<std::string>& filter,
                                          const std::string& result) {
  // The pieces come from one source and share its stream headers: the list's reader must not
  // rewrite H.264 packets to concatenate them (it would put the parameter sets into every key
  // frame, so the result's picture would no longer be the source's own packets).
  std::vector<std::string> args = {"-f", "concat", "-safe", "0",  "-auto_convert", "0", "-i",
                                   list, "-map",   "0",     "-c", "copy"};
  // The subtitle codecs as the pieces hold them: source tracks (SubRip where a piece converted
  // them), then the added files.
  std::vector<std::string> codecs;
  for (const auto& k : matroska_piece_tracks(save.selection.kept, media.streams)) {
    const StreamInfo* s = stream_by_index(media.streams, k.index);
    if (s == nullptr || s->kind != StreamKind::Subtitle) continue;
    codecs.push_back(k.subtitle_codec ? "subrip" : s->codec);
  }
  for (const auto& a : added)
    codecs.push_back(subtitle_file_codec(a.copy));
  for (std::size_t i = 0; i < codecs.size(); ++i) {
    const auto decision = subtitle_codec(save.container.family, codecs[i]);
    if (decision.kind == SubtitleDecision::Kind::Convert) {
      args.insert(args.end(), {"-c:s:" + numbers::integer(std::uint64_t{i}), decision.codec});
    }
  }
  if (filter) {
    args =
        join(std::move(args),
             sound_reencode_args(kept_audio_streams(save.selection.kept, media.streams), *filter));
  }
  args.insert(args.end(), {"-map_chapters", "-1"});
  if (save.container.family == Family::Mp4) args.insert(args.end(), {"-movflags", "+faststart"});
  if (save.container.m2ts) args.insert(args.end(), {"-mpegts_m2ts_mode", "1"});
  args.insert(args.end(), {"-f", save.container.muxer});
  return finish(save, request, std::move(args), result);
}

}  // namespace zuvan
