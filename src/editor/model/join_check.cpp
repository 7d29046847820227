#include "editor/model/join_check.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/utf8.h"
#include "editor/model/edit_plan.h"
#include "editor/model/edit_times.h"
#include "editor/model/format_traits.h"

namespace zuvan {

bool is_join_track(const StreamInfo& stream) {
  return (stream.kind == StreamKind::Video && !stream.attached_pic) ||
         stream.kind == StreamKind::Audio;
}

std::vector<JoinTrack> join_tracks(const std::vector<StreamInfo>& streams) {
  std::vector<JoinTrack> tracks;
  for (const auto& s : streams) {
    if (!is_join_track(s)) continue;
    tracks.push_back({s.index, s.kind, s.codec, s.width, s.height, s.sample_rate, s.channels,
                      s.time_base, s.settings_hash});
  }
  return tracks;
}

std::string join_file_name(std::string_view path) {
  std::string_view name = path;
  while (name.size() > 1 && name.back() == '/')
    name.remove_suffix(1);
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
    name = name.substr(slash + 1);
  }
  if (name.empty() || name == "." || name == "..") name = path;
  return utf8::to_valid(name);
}

namespace {

// The first difference between a later file's tracks and the first file's, or none.
std::optional<std::string> track_difference(const std::vector<JoinTrack>& first,
                                            const std::vector<JoinTrack>& later,
                                            const std::string& first_name,
                                            const std::string& name) {
  if (later.size() != first.size()) {
    return name + " has a different number of video and sound tracks than " + first_name + ".";
  }
  for (std::size_t i = 0; i < first.size(); ++i) {
    const JoinTrack& a = first[i];
    const JoinTrack& b = later[i];
    if (a.codec != b.codec) {
      return name + " uses " + b.codec + " but " + first_name + " uses " + a.codec + ".";
    }
    if (a.kind == StreamKind::Audio &&
        (a.sample_rate != b.sample_rate || a.channels != b.channels)) {
      return name + " has different sound settings than " + first_name + ".";
    }
    if (a.kind == StreamKind::Video && (a.width != b.width || a.height != b.height)) {
      return name + " has a different picture size than " + first_name + ".";
    }
    if (a.kind != b.kind || a.position != b.position) {
      return name + " has its video and sound tracks in a different order than " + first_name + ".";
    }
  }
  return std::nullopt;
}

// A muxer whose time bases a rewrap can be told beforehand, and the format name that the
// demuxer gives what it writes. Matroska and WebM count in milliseconds and MPEG-TS in
// 1/90000 s whatever they copy; the MP4 family keeps the video's unit it is given
// (-video_track_timescale) and counts sound in samples.
struct RewrapTarget {
  std::string_view muxer;
  std::string_view format;
  std::int64_t den = 0;  // 0: the MP4 family's units
};

constexpr std::string_view kMp4Format = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr RewrapTarget kRewrapTargets[] = {
    {"mp4", kMp4Format, 0},
    {"mov", kMp4Format, 0},
    {"3gp", kMp4Format, 0},
    {"ipod", kMp4Format, 0},
    {"matroska", "matroska,webm", 1000},
    {"webm", "matroska,webm", 1000},
    {"mpegts", "mpegts", 90000},
};

const RewrapTarget* rewrap_target(const OutputContainer& container) {
  for (const auto& t : kRewrapTargets) {
    if (t.muxer == container.muxer) return &t;
  }
  return nullptr;
}

// The time base that a rewrap into `target` gives a track; 0/0 when it can't be told.
TimeBase rewrapped_time_base(const RewrapTarget& target, const JoinTrack& track,
                             std::int64_t video_timescale) {
  if (target.den != 0) return {1, target.den};
  const std::int64_t den = track.kind == StreamKind::Video
                               ? video_timescale
                               : std::int64_t{track.sample_rate.value_or(0)};
  return den > 0 ? TimeBase{1, den} : TimeBase{};
}

bool same_time_bases(const std::vector<JoinTrack>& a, const std::vector<JoinTrack>& b) {
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(),
      [](const JoinTrack& x, const JoinTrack& y) { return x.time_base == y.time_base; });
}

// The codec's settings travel in the packets themselves (FormatTraits).
bool settings_in_packets(const MediaInfo& file) {
  return !format_traits(file.format).streams_listed_in_header;
}

// A later file's video whose settings, kept apart from its packets, differ from the first
// file's: the result would decode it with the first file's.
std::optional<std::string> settings_difference(const MediaInfo& first,
                                               const std::vector<JoinTrack>& first_tracks,
                                               const MediaInfo& file,
                                               const std::vector<JoinTrack>& tracks) {
  if (settings_in_packets(first) || settings_in_packets(file)) return std::nullopt;
  for (std::size_t k = 0; k < first_tracks.size() && k < tracks.size(); ++k) {
    const JoinTrack& a = first_tracks[k];
    if (a.kind != StreamKind::Video || a.codec == "h264") continue;
    if (a.settings_hash != tracks[k].settings_hash) {
      return join_file_name(file.path) + "'s video was encoded with other settings than " +
             join_file_name(first.path) + "'s.";
    }
  }
  return std::nullopt;
}

// Video with B-frames whose pictures have no times of their own (an AVI file's, FormatTraits):
// no other file type takes a copy of it.
bool untimed_avi_video(const MediaInfo& file) {
  const StreamInfo* video = real_video_stream(file);
  return format_traits(file.format).pictures_without_presentation_times && video != nullptr &&
         video->has_b_frames;
}

// How a file's video is turned, in words.
std::string turned(const MediaInfo& file) {
  const StreamInfo* video = real_video_stream(file);
  const std::int32_t degrees = video != nullptr ? video->rotation_cw : 0;
  if (degrees == 0) return "is not turned";
  return "is turned by " + numbers::integer(std::int64_t{degrees}) + " degrees";
}

// A later file whose video is turned otherwise than the first file's: the result is shown with
// the first file's turn, so that the other plays sideways or upside down.
std::optional<std::string> rotation_difference(const MediaInfo& first, const MediaInfo& file) {
  const StreamInfo* a = real_video_stream(first);
  const StreamInfo* b = real_video_stream(file);
  if (a == nullptr || b == nullptr || a->rotation_cw == b->rotation_cw) return std::nullopt;
  return join_file_name(first.path) + "'s video " + turned(first) + " and " +
         join_file_name(file.path) + "'s " + turned(file) +
         ": videos that are turned differently can't be joined into one.";
}

std::string stored_differently(const MediaInfo& file, const MediaInfo& first) {
  if (untimed_avi_video(file) || untimed_avi_video(first)) {
    return join_file_name(file.path) + " and " + join_file_name(first.path) +
           " are stored differently (file type or timing), and AVI video with B-frames can't be "
           "saved as another file type, so they can't be joined.";
  }
  const std::string advice = real_video_stream(first) != nullptr
                                 ? "save both as MP4 first, then join those."
                                 : "save the sound of each on its own first, then join those.";
  return join_file_name(file.path) + " and " + join_file_name(first.path) +
         " are stored differently (file type or timing); " + advice;
}

// The MP4 family times a track's samples by their decoding times, which must rise: where a
// later file's video is decoded further ahead of its pictures than a file before it (B-frames
// after none), its first decoding times fall before that file's last, the tool moves them
// later, and the track ends that much short of its last pictures. Each earlier file whose last
// decoding time would not come before a later file's first is rewrapped with its decoding
// times moved earlier by whole frames of its own, which leaves every picture where it shows. A
// file whose rewrap would change its time bases or its tracks' places, or show what it hides
// at its start, is left as it is.
void align_decoding(const std::vector<MediaInfo>& files, const RewrapTarget* target,
                    JoinLayout& layout) {
  if (layout.container.family != ContainerFamily::Mp4 || target == nullptr) return;
  std::int64_t timescale = layout.video_timescale;
  if (timescale == 0) {
    for (const auto& t : join_tracks(files.front().streams)) {
      if (t.kind == StreamKind::Video) {
        timescale = t.time_base.den;
        break;
      }
    }
  }
  std::vector<std::int64_t> earlier(files.size(), 0);
  bool any = false;
  double furthest_after = 0;  // of the files after the one at hand
  for (std::size_t i = files.size(); i-- > 0;) {
    const auto& lead = files[i].video_decode_lead;
    if (!lead) continue;
    const double behind = furthest_after - lead->seconds;
    furthest_after = std::max(furthest_after, lead->seconds);
    if (lead->frame <= 0 || behind < lead->frame - kSameInstant ||
        files[i].hides_video_start != false) {
      continue;
    }
    bool kept = files[i].format == target->format;
    const std::vector<JoinTrack> tracks = join_tracks(files[i].streams);
    for (std::size_t k = 0; k < tracks.size(); ++k) {
      kept = kept && tracks[k].position == k &&
             rewrapped_time_base(*target, tracks[k], timescale) == tracks[k].time_base;
    }
    if (!layout.rewrap[i] && !kept) continue;
    // Its last decoding time is a frame and its lead before its end, the next file's first
    // that file's lead before it: they must differ by less than this file's frame.
    earlier[i] = static_cast<std::int64_t>(std::floor(behind / lead->frame + 1e-6));
    if (earlier[i] == 0) continue;
    furthest_after =
        std::max(furthest_after, lead->seconds + static_cast<double>(earlier[i]) * lead->frame);
    layout.rewrap[i] = true;
    any = true;
  }
  if (!any) return;
  layout.video_timescale = timescale;
  layout.earlier_decoding = std::move(earlier);
}

}  // namespace

Result<JoinLayout> join_layout(const std::vector<MediaInfo>& files, ExportFormat format) {
  JoinLayout layout;
  if (files.empty()) return layout;
  const MediaInfo& first = files.front();
  layout.container = choose_output_container(first, format);
  layout.rewrap.assign(files.size(), false);
  const std::vector<JoinTrack> first_tracks = join_tracks(first.streams);
  const std::string first_name = join_file_name(first.path);
  if (first_tracks.empty()) return error(first_name + " has no video or sound.");
  for (const auto& file : files) {
    if (auto refusal = clock_jump_refusal(file)) return error(std::move(*refusal));
  }
  const MediaInfo* odd = nullptr;  // the first of the later files stored otherwise
  for (std::size_t i = 1; i < files.size(); ++i) {
    const MediaInfo& file = files[i];
    if (file.raw || first.raw)
      return error("Raw video streams can't be joined; convert them to MP4 first.");
    const std::vector<JoinTrack> tracks = join_tracks(file.streams);
    if (auto reason =
            track_difference(first_tracks, tracks, first_name, join_file_name(file.path))) {
      return error(std::move(*reason));
    }
    if (auto reason = settings_difference(first, first_tracks, file, tracks)) {
      return error(std::move(*reason));
    }
    if (auto reason = rotation_difference(first, file)) return error(std::move(*reason));
    if (odd == nullptr && (file.format != first.format || !same_time_bases(tracks, first_tracks)))
      odd = &file;
  }
  const RewrapTarget* target = rewrap_target(layout.container);
  if (odd == nullptr) {
    align_decoding(files, target, layout);
    return layout;
  }
  if (target == nullptr) return error(stored_differently(*odd, first));
  for (const auto& t : first_tracks) {
    if (t.kind == StreamKind::Video) {
      // Every multiple of the first file's unit is a whole number of 1/den.
      layout.video_timescale = t.time_base.den;
      break;
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::vector<JoinTrack> tracks = join_tracks(files[i].streams);
    bool as_is = files[i].format == target->format;
    for (std::size_t k = 0; k < tracks.size(); ++k) {
      const TimeBase unit = rewrapped_time_base(*target, tracks[k], layout.video_timescale);
      if (unit.den <= 0) return error(stored_differently(*odd, first));
      // A rewrap keeps the tracks alone, in their order: a file used as it is must hold them
      // at the same places.
      as_is = as_is && tracks[k].position == k && tracks[k].time_base == unit;
    }
    layout.rewrap[i] = !as_is;
  }
  align_decoding(files, target, layout);
  return layout;
}

std::optional<std::string> check_joinable(const std::vector<MediaInfo>& files,
                                          ExportFormat format) {
  auto layout = join_layout(files, format);
  if (layout) return std::nullopt;
  return layout.error();
}

bool join_asks_hidden_start(const std::vector<MediaInfo>& files, const JoinLayout& layout,
                            std::size_t i) {
  if (i >= files.size() || real_video_stream(files[i]) == nullptr ||
      !format_traits(files[i].format).edit_list_may_hide_start) {
    return false;
  }
  const bool rewrapped = i < layout.rewrap.size() && layout.rewrap[i];
  return i > 0 || rewrapped || layout.container.family != ContainerFamily::Mp4;
}

std::optional<std::string> hidden_start_refusal(const std::vector<MediaInfo>& files,
                                                const JoinLayout& layout,
                                                const std::vector<bool>& hides) {
  // The join copies the first file's start (a later file's hidden pictures are refused below).
  if (!files.empty()) {
    if (auto refusal = late_hidden_video_refusal(files.front())) return refusal;
  }
  for (std::size_t i = 0; i < files.size() && i < hides.size(); ++i) {
    if (hides[i] && join_asks_hidden_start(files, layout, i)) {
      return join_file_name(files[i].path) +
             " hides pictures at its start, which a join can keep hidden only when it comes "
             "first and the result is an MP4.";
    }
  }
  return std::nullopt;
}

double join_run_seconds(const std::vector<MediaInfo>& files, const JoinLayout& layout) {
  double seconds = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bool rewrapped = i < layout.rewrap.size() && layout.rewrap[i];
    seconds += files[i].duration * (rewrapped ? 2 : 1);
  }
  return seconds;
}

std::string join_incompatible_error(std::string_view reason) {
  return "These videos can't be joined without re-encoding: " + std::string(reason);
}

}  // namespace zuvan
