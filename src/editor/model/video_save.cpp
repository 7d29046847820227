#include "editor/model/video_save.h"

#include <algorithm>

#include "core/numbers.h"
#include "core/text.h"
#include "editor/model/format_traits.h"
#include "editor/model/request_check.h"
#include "editor/model/sound_save.h"
#include "editor/model/stream_args.h"

namespace zuvan {

namespace {

using Family = ContainerFamily;

constexpr double kBFrameShift = 0.13043478260869565;
constexpr double kMostHalfWay = 0.05;
// How far past a counted stretch's key frame its seek reaches: less than the shortest step
// between AVI frames (120 fps), more than the rounding of the seek to a millisecond.
constexpr double kCountedPastKey = 0.004;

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

// The fast start of a single MP4 file, which a piece does without.
bool fast_start_option(const std::string& arg) {
  return arg == "-movflags" || arg == "+faststart";
}

// The families whose files keep a picture's own timestamps when the decoding times before it
// are negative (B-frames). Others have the time line moved so that it starts at 0.
bool takes_negative_decoding_times(Family family) {
  return family == Family::Mp4 || family == Family::Matroska || family == Family::WebM;
}

// Subtitle packets held to a cut of `length` seconds: one that ends before the cut is left
// out (one without a length, before it), one that begins before the cut begins at it, and none
// lasts past the cut's end (the time base makes seconds of the packet's times).
std::string clip_to_cut(double length) {
  return "noise=drop=lt(pts\\,0)*lte(pts+duration\\,0),setts=ts=max(TS\\,0):duration=max(0\\,min("
         "PTS+DURATION\\," +
         precise_seconds_arg(length) + "/TB)-max(PTS\\,0))";
}

// How far before a cut the subtitle tracks it copies are read: a cue already on screen where
// the cut begins is stored before it, in files that do not index their subtitles.
constexpr double kSubtitleLookBack = 60;

// The tracks of a piece: as the result keeps them, converted only where the piece's file
// type can't hold a subtitle track as it is.
std::vector<KeptStream> piece_tracks(const std::vector<KeptStream>& kept,
                                     const std::vector<StreamInfo>& streams,
                                     const OutputContainer& piece) {
  if (piece.family == Family::Matroska) return matroska_piece_tracks(kept, streams);
  std::vector<KeptStream> copied = kept;
  for (auto& k : copied)
    k.subtitle_codec.reset();
  return copied;
}

}  // namespace

bool converts_subtitles(const TrackSelection& selection) {
  return std::any_of(selection.kept.begin(), selection.kept.end(),
                     [](const KeptStream& k) { return k.subtitle_codec.has_value(); });
}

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
  // The source's own turn is kept as a changed one is: only MP4 files store it.
  const bool rotating = request.rotate != 0 || save.total_rotation != 0;
  if (rotating && save.container.family != Family::Mp4) {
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
    if (!names.empty()) return error(codec_refusal(names, save.container, rotating));
  }
  ZUVAN_CHECK(check_counted_fits(plan, save.container));
  save.selection = select_tracks(request, media.streams, save.container.family);
  save.notes.insert(save.notes.end(), save.selection.notes.begin(), save.selection.notes.end());
  for (const auto& k : save.selection.kept) {
    const StreamInfo* s = stream_by_index(media.streams, k.index);
    if (s != nullptr && s->kind == StreamKind::Subtitle) ++save.kept_subtitles;
  }
  return save;
}

Status check_counted_fits(const EditPlan& plan, const OutputContainer& container) {
  const bool counted =
      std::any_of(plan.cuts.begin(), plan.cuts.end(), [](const VideoCut& c) { return c.counted; });
  if (!counted || container.family == Family::Avi) return {};
  return error(
      "This video's pictures have no times of their own (an AVI file with B-frames), so a cut of "
      "it can only be saved as AVI.");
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
  if (plan.segments.size() == 1 && save.result_mutes.empty() &&
      !converts_subtitles(save.selection)) {
    return VideoShape::OneSegment;
  }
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
  const bool shifted = b_frames && !format_traits(media.format).seeks_by_presentation_time;
  return start + (shifted ? kBFrameShift : 0) + half;
}

CutStretch cut_stretch(const MediaInfo& media, const EditPlan& plan, std::size_t n) {
  const PlanSegment& segment = plan.segments[n];
  CutStretch stretch;
  stretch.start = segment.start;
  stretch.end = segment.end;
  const bool video = real_video_stream(media) != nullptr;
  // A video without presentation times is counted from the key frame the seek lands on: AVI
  // files index their key frames.
  const bool counted = n < plan.cuts.size() && plan.cuts[n].counted;
  if (segment.start <= kSameInstant) {
    // A stretch from the file's start is read from its beginning: a seek, even to 0, lands
    // where the video's first key frame is decoded, and the demuxers move the other streams
    // there too, so sound that begins before the first picture would be lost.
    stretch.seek = 0;
  } else if (counted && plan.cuts[n].key_dts) {
    // Just past the key frame's decoding time (the tool seeks to the key frame at or before
    // the place its seek reaches, which it takes kBFrameShift back): a seek past the places
    // after it may land on a placeholder flagged as a key frame (an Xvid AVI's).
    stretch.seek = *plan.cuts[n].key_dts + kBFrameShift + kCountedPastKey;
  } else if (video && (format_traits(media.format).seeks_to_key_frame_by_index || counted)) {
    stretch.seek =
        cut_start_time(segment.start, next_key_frame(plan.key_frames, segment.start), media);
  } else {
    stretch.seek = segment.start - sound_preroll(segment.start);
    stretch.before_key_frame = video && segment.start > kSameInstant;
  }
  stretch.decoding_times = format_traits(media.format).every_packet_indexed;
  // The seek as written, so that the time line moves by exactly what it is off the start.
  stretch.seek = numbers::round_half_away(stretch.seek * 1000) / 1000;
  if (n < plan.cuts.size()) stretch.video = plan.cuts[n];
  return stretch;
}

namespace {

// Opens the source at `seek` for `stretch`: -itsoffset moves the time line so that the
// stretch's start is 0 whatever the seek, and `earlier` seconds before that. A stretch from the
// file's start reads it from its beginning, unsought.
std::vector<std::string> opened_at(const CutStretch& stretch, double seek, double earlier = 0) {
  if (stretch.start <= kSameInstant && seek <= 0) {
    if (earlier <= 0) return {};
    return {"-itsoffset", precise_seconds_arg(-earlier)};
  }
  return {"-itsoffset", precise_seconds_arg(seek - stretch.start - earlier), "-ss",
          seconds_arg(seek)};
}

// What kinds of streams a cut keeps: video (and whether it is ffmpeg's mpeg4 video: Xvid, DivX),
// subtitles copied as they are, and others (sound, converted subtitles, attachments), and
// whether those others are sound alone.
struct KeptKinds {
  bool video = false;
  bool mpeg4 = false;
  bool copied_subtitles = false;
  bool others = false;
  bool others_sound_alone = true;
};

KeptKinds kept_kinds(const TrackSelection& tracks, const std::vector<StreamInfo>& streams) {
  KeptKinds kinds;
  kinds.others = tracks.attachments;
  kinds.others_sound_alone = !tracks.attachments;
  for (const auto& k : tracks.kept) {
    const StreamInfo* s = stream_by_index(streams, k.index);
    const bool is_video = s != nullptr && s->kind == StreamKind::Video;
    kinds.mpeg4 = kinds.mpeg4 || (is_video && s->codec == "mpeg4");
    const bool copied_subtitle =
        s != nullptr && s->kind == StreamKind::Subtitle && !k.subtitle_codec;
    const bool sound = s != nullptr && s->kind == StreamKind::Audio;
    kinds.video = kinds.video || is_video;
    kinds.copied_subtitles = kinds.copied_subtitles || copied_subtitle;
    kinds.others = kinds.others || (!is_video && !copied_subtitle);
    if (!is_video && !sound) kinds.others_sound_alone = false;
  }
  return kinds;
}

// How far a video counted by its packets has its time line moved back: where its last packets
// are decoded after the stretch's end (an Xvid AVI's decoding times lag the pictures' places),
// by that much and half a second to spare (the tool reckons an untimed packet's time ahead of
// it), so that the result's length does not stop it before its count, and the packets from its
// key frame on are kept though they then begin before 0.
double counted_lag(const CutStretch& stretch) {
  return stretch.video.counted && stretch.video.video_until &&
                 *stretch.video.video_until > stretch.end + kSameInstant
             ? *stretch.video.video_until - stretch.end + 0.5
             : 0.0;
}

// Whether a counted video is read through an input of its own: where it is sought to its key
// frame (the AVI demuxer moves the other streams to where that key frame is stored, which may
// lie after the stretch's start) or its time line is moved back.
bool counted_own_input(const KeptKinds& kinds, const CutStretch& stretch) {
  return kinds.video && stretch.video.counted &&
         (counted_lag(stretch) > 0 || stretch.start > kSameInstant);
}

// Whether the video and the sound of a cut whose video stops at its own decoding time are read
// through one input, each held to its own end by dropping the packets from it on: where the cut
// keeps nothing but them (subtitles, attachments and added files end at the stretch's end, which
// only the output's length holds them to), and where every packet holds the decoding time the
// drop goes by (in other files the tool reckons some of them). The source is then read once,
// not twice.
bool video_with_sound(const KeptKinds& kinds, const CutStretch& stretch,
                      const std::vector<AddedSubtitle>& added) {
  return kinds.video && kinds.others && kinds.others_sound_alone && !kinds.copied_subtitles &&
         added.empty() && stretch.decoding_times && !stretch.video.counted &&
         stretch.video.video_until.has_value();
}

// The packets from `seconds` on, by their decoding times as the tool reckons them for a length
// (rounded to the microsecond): a drop of the noise filter.
std::string from_time(double seconds) {
  return "gte(round(dts*tb*1000000)\\,round(" + precise_seconds_arg(seconds) + "*1000000))";
}

// The source's inputs for `stretch`, in `inputs` the place of each. Video stored out of order
// stops at its own decoding time, so it is read through an input of its own; the other streams
// stop at the stretch's end. With video_with_sound, one input reads both as far as the later of
// their ends. A video counted by its packets needs none unless counted_own_input; beside it the
// other streams are read from half a second before the stretch. Copied subtitles are read from
// further back, where their cues may begin.
std::vector<std::string> source_inputs(const KeptKinds& kinds, const std::string& source,
                                       const CutStretch& stretch, bool together,
                                       StreamInputs& inputs) {
  std::vector<std::string> args;
  if (together) {
    const double until = std::max(*stretch.video.video_until, stretch.end);
    args = opened_at(stretch, stretch.seek);
    args.insert(args.end(), {"-t", precise_seconds_arg(until - stretch.start), "-i", source});
    inputs.video = 0;
    inputs.others = 0;
    inputs.first_added = 1;
    return args;
  }
  const bool counted_own = counted_own_input(kinds, stretch);
  const bool own_video_input =
      counted_own ||
      (kinds.video && stretch.video.video_until.has_value() && !stretch.video.counted);
  std::size_t count = 0;
  if (counted_own) {
    args = join(std::move(args), opened_at(stretch, stretch.seek, counted_lag(stretch)));
    args.insert(args.end(), {"-i", source});
    inputs.video = count++;
  } else if (own_video_input) {
    args = join(std::move(args), opened_at(stretch, stretch.seek));
    args.insert(args.end(), {"-t", precise_seconds_arg(*stretch.video.video_until - stretch.start),
                             "-i", source});
    inputs.video = count++;
  }
  if (!own_video_input || kinds.others) {
    const double others_at =
        counted_own ? numbers::round_half_away(std::max(stretch.start - 0.5, 0.0) * 1000) / 1000
                    : stretch.seek;
    args = join(std::move(args), opened_at(stretch, others_at));
    args.insert(args.end(), {"-i", source});
    inputs.others = count;
    if (!own_video_input) inputs.video = count;
    ++count;
  }
  if (kinds.copied_subtitles) {
    const double earlier =
        numbers::round_half_away(std::max(stretch.seek - kSubtitleLookBack, 0.0) * 1000) / 1000;
    args = join(std::move(args), opened_at(stretch, earlier));
    args.insert(args.end(), {"-i", source});
    inputs.copied_subtitles = count++;
  }
  inputs.first_added = count;
  return args;
}

// The video's bitstream filters for `cut`; none when it needs none. Pictures stored after the
// start's key frame that show before it belong to the stretch before: dropped by their place
// among the packets (the first is the key frame). A video counted by its packets also stops at
// its count, and the packets kept are given the times of frames one after the other from 0: the
// container times them by their places alone. A packed MPEG-4 bitstream (Xvid and DivX in AVI)
// stores each B-frame in the packet of the picture before it, and a placeholder in its own
// place: a counted one is unpacked first, so that each packet counted and dropped is the
// picture it stands for (a no-op for a stream stored unpacked).
std::vector<std::string> video_cut_filters(const VideoCut& cut, bool mpeg4,
                                           std::optional<double> until) {
  std::vector<std::string> drops;
  if (cut.leading > 0) {
    drops.push_back("between(n\\,1\\," + numbers::integer(std::uint64_t{cut.leading}) + ")");
  }
  if (until) drops.push_back(from_time(*until));
  if (cut.counted && cut.packets) {
    drops.push_back("gte(n\\," + numbers::integer(std::uint64_t{*cut.packets}) + ")");
  }
  std::string filters = cut.counted && mpeg4 ? "mpeg4_unpack_bframes" : "";
  for (std::size_t i = 0; i < drops.size(); ++i) {
    if (i == 0) filters += filters.empty() ? "noise=drop=" : ",noise=drop=";
    filters += (i > 0 ? "+" : "") + drops[i];
  }
  if (cut.counted) filters += (filters.empty() ? "" : ",") + std::string("setts=ts=N*DURATION");
  if (filters.empty()) return {};
  return {"-bsf:v", filters};
}

// Copied subtitle cues are clipped to the stretch of `length` seconds; a converted track (which
// a cut only writes into a piece) leaves out the cues that begin before it.
std::vector<std::string> subtitle_cut_args(const TrackSelection& tracks,
                                           const std::vector<StreamInfo>& streams, double length) {
  std::vector<std::string> args;
  std::uint64_t subtitle = 0;
  for (const auto& k : tracks.kept) {
    const StreamInfo* s = stream_by_index(streams, k.index);
    if (s == nullptr || s->kind != StreamKind::Subtitle) continue;
    const std::string index = numbers::integer(subtitle++);
    if (k.subtitle_codec) {
      args.insert(args.end(), {"-copypriorss:s:" + index, "0"});
    } else {
      args.insert(args.end(), {"-bsf:s:" + index, clip_to_cut(length)});
    }
  }
  return args;
}

}  // namespace

std::vector<std::string> cut_args(const TrackSelection& tracks,
                                  const std::vector<StreamInfo>& streams,
                                  const OutputContainer& container, const std::string& source,
                                  const CutStretch& stretch,
                                  const std::vector<AddedSubtitle>& added) {
  const KeptKinds kinds = kept_kinds(tracks, streams);
  const bool together = video_with_sound(kinds, stretch, added);
  StreamInputs inputs;
  auto args = source_inputs(kinds, source, stretch, together, inputs);
  args = join(std::move(args), added_subtitle_inputs(copies_of(added)));
  args = join(std::move(args),
              audio_stream_args(tracks, streams, container, added, std::nullopt, false, inputs));
  const double length = stretch.end - stretch.start;
  const auto video_until =
      together ? std::optional(*stretch.video.video_until - stretch.start) : std::nullopt;
  args = join(std::move(args), video_cut_filters(stretch.video, kinds.mpeg4, video_until));
  if (together) args.insert(args.end(), {"-bsf:a", "noise=drop=" + from_time(length)});
  args = join(std::move(args), subtitle_cut_args(tracks, streams, length));
  // Sound packets that begin before the stretch belong to the stretch before, and so do the
  // pictures before its key frame when the source was opened before it; a counted video read
  // on its own keeps the packets from its key frame on.
  if (stretch.start > kSameInstant) args.insert(args.end(), {"-copypriorss:a", "0"});
  if (stretch.before_key_frame) args.insert(args.end(), {"-copypriorss:v", "0"});
  if (counted_own_input(kinds, stretch)) args.insert(args.end(), {"-copypriorss:v", "1"});
  if (!together) args.insert(args.end(), {"-t", precise_seconds_arg(length)});
  args.insert(args.end(),
              {"-avoid_negative_ts",
               takes_negative_decoding_times(container.family) ? "disabled" : "make_zero"});
  return args;
}

std::vector<std::string> with_source_input_args(std::vector<std::string> args,
                                                const MediaInfo& media, const std::string& source) {
  std::size_t options_from = 0;  // where the options of the next input begin
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "-i") continue;
    if (args[i + 1] == source) {
      const auto first = args.begin() + static_cast<std::ptrdiff_t>(options_from);
      const auto at = args.begin() + static_cast<std::ptrdiff_t>(i);
      const bool at_start =
          std::find(first, at, "-ss") == at && std::find(first, at, "-itsoffset") == at;
      const auto before = source_input_args(media.format, at_start);
      args.insert(at, before.begin(), before.end());
      i += before.size();
    }
    options_from = i + 2;
  }
  return args;
}

std::vector<std::string> rotation_args(const VideoSave& save, const ExportRequest& request) {
  if (save.container.family != Family::Mp4 || !save.has_video ||
      (save.total_rotation == 0 && request.rotate == 0)) {
    return {};
  }
  return rotation_metadata_args(save.total_rotation);
}

std::vector<std::string> raw_conversion_args(RawKind kind, FrameRate rate,
                                             const std::string& source, const std::string& result) {
  return {
      "-f", kind == RawKind::H264 ? "h264" : "hevc", "-framerate",
      numbers::integer(std::uint64_t{rate.num}) + "/" + numbers::integer(std::uint64_t{rate.den}),
      "-i", source, "-map", "0:v:0", "-c", "copy",
      // The stream's demuxer times its packets from where they are decoded, so pictures decoded
      // before the first one shown (B-frames) start before 0, where the MP4 writer's edit list
      // hides them, the first key frame among them: the times start at the first packet.
      "-bsf:v", "setts=ts=TS-STARTDTS", "-movflags", "+faststart", "-f", "mp4", result};
}

std::vector<std::string> whole_file_args(const VideoSave& save, const ExportRequest& request,
                                         const MediaInfo& media, const std::string& source,
                                         const std::vector<AddedSubtitle>& added,
                                         const std::string& result) {
  std::vector<std::string> args = {"-i", source};
  args = join(std::move(args), added_subtitle_inputs(copies_of(added)));
  args = join(std::move(args), audio_stream_args(save.selection, media.streams, save.container,
                                                 added, result_filter(save), true));
  return finish(save, request, with_source_input_args(std::move(args), media, source), result);
}

std::vector<std::string> one_segment_args(const VideoSave& save, const ExportRequest& request,
                                          const MediaInfo& media, const std::string& source,
                                          const CutStretch& stretch,
                                          const std::vector<AddedSubtitle>& added,
                                          const std::string& result) {
  return finish(save, request,
                with_source_input_args(
                    cut_args(save.selection, media.streams, save.container, source, stretch, added),
                    media, source),
                result);
}

std::vector<std::string> piece_args(const VideoSave& save, const MediaInfo& media,
                                    const std::string& source, const CutStretch& stretch,
                                    const std::vector<AddedSubtitle>& added,
                                    const std::string& piece) {
  const OutputContainer container = piece_container(media);
  const TrackSelection tracks{
      piece_tracks(save.selection.kept, media.streams, container), {}, false};
  auto args = with_source_input_args(
      cut_args(tracks, media.streams, container, source, stretch, added), media, source);
  std::erase_if(args, fast_start_option);
  // A Matroska piece of HEVC may have its first picture marked as a broken link in place
  // (editor/run/broken_link.h): it holds no checksums that the change would leave wrong.
  const StreamInfo* video = real_video_stream(media);
  if (container.family == Family::Matroska && video != nullptr && video->codec == "hevc") {
    args.insert(args.end(), {"-write_crc32", "0"});
  }
  args.push_back(piece);
  return args;
}

namespace {

// What the pieces read through `pieces` (the input options and the input) are copied into the
// result with: the pieces' own time line kept, the source's attachments (which no piece holds)
// where the result keeps them, the subtitle tracks converted where the result's file type
// needs it, the sound re-encoded through `filter` when one is given. Everything but the
// output's path.
std::vector<std::string> from_pieces_args(const VideoSave& save, const MediaInfo& media,
                                          const std::string& source,
                                          const std::vector<AddedSubtitle>& added,
                                          const std::vector<std::string>& pieces,
                                          const std::optional<std::string>& filter) {
  // The pieces' time line starts at 0 by design. Pictures and sound that a piece holds before
  // 0 are hidden by its file's edit list (the source's own, kept where the stretch begins at
  // the file's start); read without -copyts they would move the whole time line later.
  std::vector<std::string> args = join({"-copyts"}, pieces);
  if (save.selection.attachments) args.insert(args.end(), {"-i", source});
  // The pieces' video, sound and subtitles, in that order as each piece holds them. A MOV
  // piece also holds the timecode track its muxer writes from the video's timecode, which the
  // list's reader gives no type (the tool refuses to map it): the result's muxer writes it
  // again from the same timecode.
  args.insert(args.end(), {"-map", "0:v?", "-map", "0:a?", "-map", "0:s?"});
  if (save.selection.attachments) args.insert(args.end(), {"-map", "1:t?"});
  args.insert(args.end(), {"-c", "copy"});
  // The subtitle codecs as the pieces hold them: source tracks (SubRip where a piece converted
  // them), then the added files (in MP4's own kind in MOV pieces).
  const OutputContainer piece = piece_container(media);
  std::vector<std::string> codecs;
  for (const auto& k : piece_tracks(save.selection.kept, media.streams, piece)) {
    const StreamInfo* s = stream_by_index(media.streams, k.index);
    if (s == nullptr || s->kind != StreamKind::Subtitle) continue;
    codecs.push_back(k.subtitle_codec ? "subrip" : s->codec);
  }
  for (const auto& a : added) {
    const std::string file = subtitle_file_codec(a.copy);
    const auto in_piece = subtitle_codec(piece.family, file);
    codecs.push_back(in_piece.kind == SubtitleDecision::Kind::Convert ? in_piece.codec : file);
  }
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
  return args;
}

}  // namespace

std::vector<std::string> pieces_join_args(const VideoSave& save, const ExportRequest& request,
                                          const MediaInfo& media, const std::string& source,
                                          const std::vector<AddedSubtitle>& added,
                                          const std::string& list,
                                          const std::optional<std::string>& filter,
                                          const std::string& result) {
  // The pieces come from one source and share its stream headers: the list's reader must not
  // rewrite H.264 packets to concatenate them (it would put the parameter sets into every key
  // frame, so the result's picture would no longer be the source's own packets).
  std::vector<std::string> input = {"-f", "concat", "-safe", "0", "-auto_convert", "0", "-i", list};
  // A list read on the standard input may open files through the file protocol alone.
  if (list == kListOnInput) input.insert(input.begin(), {"-protocol_whitelist", "file,pipe"});
  return finish(save, request, from_pieces_args(save, media, source, added, input, filter), result);
}

std::vector<std::string> piece_conversion_args(const VideoSave& save, const MediaInfo& media,
                                               const std::string& source, const std::string& piece,
                                               const std::string& result) {
  auto args = from_pieces_args(save, media, source, {}, {"-i", piece}, std::nullopt);
  args.push_back(result);
  return args;
}

}  // namespace zuvan
