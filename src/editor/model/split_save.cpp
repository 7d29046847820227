#include "editor/model/split_save.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

#include "core/numbers.h"
#include "editor/model/edit_times.h"
#include "editor/model/format_traits.h"
#include "editor/model/key_frames.h"
#include "editor/model/sound_save.h"
#include "editor/model/stream_args.h"
#include "editor/model/track_spans.h"

namespace zuvan {

namespace {

constexpr double kShortestEvenPart = 10;
constexpr std::size_t kMostParts = 500;
constexpr double kPointGap = 1;

// ceil(duration / every) as a count: negative or not a number gives 0, too large the most.
std::size_t part_count(double duration, double every) {
  const double n = std::ceil(duration / every);
  if (!(n > 0)) return 0;
  if (n >= static_cast<double>(std::numeric_limits<std::size_t>::max())) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(n);
}

std::string too_many_parts() {
  return "That would make more than 500 parts.";
}

// How far after a point its key frame is looked for before the whole file is listed, and how
// far before it the listing begins (a file without an index, such as MPEG-TS, may be read
// from a little after where it is asked to).
constexpr double kKeyFrameReach = 30;
constexpr double kListBefore = 5;

}  // namespace

Status check_splittable(const MediaInfo& source) {
  if (source.raw) return error("Convert this raw stream to MP4 first; then it can be split.");
  // The first part copies the video's start.
  if (const auto refusal = late_hidden_video_refusal(source)) return error(*refusal);
  if (const auto refusal = clock_jump_refusal(source)) return error(*refusal);
  return {};
}

Result<std::vector<double>> plan_split_points(const ExportRequest& request, double duration) {
  std::vector<double> candidates;
  if (request.split_every) {
    const double every = *request.split_every;
    if (!std::isfinite(every) || every < kShortestEvenPart) {
      return error("Parts must be at least 10 seconds long.");
    }
    const std::size_t n = part_count(duration, every);
    if (n > kMostParts) return error(too_many_parts());
    for (std::size_t i = 1; i < n; ++i)
      candidates.push_back(every * static_cast<double>(i));
  } else {
    for (double p : request.split_at) {
      if (std::isfinite(p)) candidates.push_back(p);
    }
  }
  std::erase_if(candidates,
                [&](double p) { return !(p >= kPointGap && p <= duration - kPointGap); });
  std::sort(candidates.begin(), candidates.end());
  std::vector<double> points;
  for (double p : candidates) {
    if (!points.empty() && std::fabs(p - points.back()) < kPointGap) continue;
    points.push_back(p);
  }
  if (points.empty()) return error("Add at least one split point inside the video.");
  if (points.size() >= kMostParts) return error(too_many_parts());
  return points;
}

bool sound_only_split(const MediaInfo& source) {
  return real_video_stream(source) == nullptr &&
         std::any_of(source.streams.begin(), source.streams.end(),
                     [](const StreamInfo& s) { return s.kind == StreamKind::Audio; });
}

std::vector<KeptStream> split_kept_tracks(const SplitSave& save, const MediaInfo& source) {
  if (!save.sound_only) return save.selection.kept;
  // The chosen sound of the kept program: a broadcast of several radio programs keeps one, as a
  // video save does.
  std::vector<KeptStream> kept;
  for (const auto& k : save.selection.kept) {
    const StreamInfo* s = stream_by_index(source.streams, k.index);
    if (s != nullptr && s->kind == StreamKind::Audio) kept.push_back({s->index, std::nullopt});
  }
  return kept;
}

std::vector<TimeRange> split_point_windows(const MediaInfo& source,
                                           const std::vector<double>& points) {
  const double d = source.duration;
  // Many points list the whole file once rather than more than all of it in windows.
  if (real_video_stream(source) == nullptr ||
      static_cast<double>(points.size()) * (kListBefore + kKeyFrameReach) >= d) {
    return {};
  }
  std::vector<TimeRange> windows;
  for (double p : points)
    windows.push_back({std::max(p - kListBefore, 0.0), std::min(p + kKeyFrameReach, d)});
  return windows;
}

ListedPackets split_listing(const MediaInfo& source) {
  const StreamInfo* video = real_video_stream(source);
  return video != nullptr && video->has_b_frames ? ListedPackets::All : ListedPackets::KeyFrames;
}

namespace {

// Every sentence of a split's plan: the data that ends early (`found`); the programs left out,
// as a whole file's save says them (a split keeps every track of the kept program, sound alone
// or not); the start cut off before the first picture that decodes (`cut_off`); the points
// that find the key frame of a part before them (`shared_key`) and the first after which no
// key frame starts one (`past_last_key`); the pictures that parts ending early leave out; and,
// as of a cut, each part's sound cut in whole packets and the chapters not kept.
std::vector<std::string> split_plan_notes(const MediaInfo& source, const EditPlan& plan,
                                          const SourceFindings& found,
                                          std::optional<double> cut_off, bool shared_key,
                                          std::optional<double> past_last_key) {
  std::vector<std::string> notes;
  if (found.stated_length) notes.push_back(early_end_note(source.duration, *found.stated_length));
  const auto tracks = left_out_notes(source.streams, false);
  notes.insert(notes.end(), tracks.begin(), tracks.end());
  if (cut_off) notes.push_back(cut_off_start_note(*cut_off));
  if (shared_key) notes.push_back(shared_key_frame_note());
  if (past_last_key) notes.push_back(no_later_key_frame_note(*past_last_key));
  if (plan.left_out > 0) notes.push_back(left_out_pictures_note());
  add_packet_cut_notes(source, notes);
  if (source.chapters > 0) notes.push_back("This file's chapters aren't kept in the parts.");
  return notes;
}

}  // namespace

Result<EditPlan> plan_split_parts(const MediaInfo& source, const std::vector<double>& points,
                                  const PacketSource& packets, const SourceFindings& found) {
  const double d = source.duration;
  EditPlan plan;
  plan.duration = d;
  std::vector<double> bounds;
  // The first point after which no key frame starts a part.
  std::optional<double> past_last_key;
  const StreamInfo* video = real_video_stream(source);
  std::vector<ListedWindow> listed;
  if (video == nullptr) {
    bounds = points;
  } else {
    std::vector<VideoPacket> all;
    const auto windows = split_point_windows(source, points);
    const bool whole_file = windows.empty() && !points.empty();
    for (const auto& w : windows) {
      ZUVAN_TAKE(window, packets(w.start, w.end));
      all.insert(all.end(), window.begin(), window.end());
      listed.push_back({w.start, w.end, std::move(window)});
    }
    plan.key_frames = key_frames_of(all);
    const auto first_key_from = [&](double p) -> std::optional<double> {
      for (double k : plan.key_frames) {
        if (k >= p - kSameInstant) return k;
      }
      return std::nullopt;
    };
    if (whole_file ||
        !std::all_of(points.begin(), points.end(), [&](double p) { return first_key_from(p); })) {
      ZUVAN_TAKE(everything, packets(0, d));
      plan.key_frames = key_frames_of(everything.span());
      listed = {{0, d, std::move(everything)}};
    }
    for (double p : points) {
      const auto k = first_key_from(p);
      if (k && *k < d - kSameInstant) {
        bounds.push_back(*k);
      } else if (!past_last_key) {
        past_last_key = p;
      }
    }
    plan.starts_decoded_when_shown = std::all_of(bounds.begin(), bounds.end(), [&](double k) {
      for (const auto& window : listed) {
        for (const auto& packet : window.packets) {
          if (packet.key && packet.pts == k) return packet.dts == packet.pts;
        }
      }
      return false;
    });
  }
  // The first part of a video that begins part-way through a group of pictures begins at the
  // first picture that decodes.
  double from = 0;
  std::optional<double> cut_off;
  if (video != nullptr && source.whole_from) {
    from = *source.whole_from;
    cut_off = from;
  }
  // Points whose key frame starts the part of a point before them (or the first part).
  bool shared_key = false;
  for (double b : bounds) {
    if (b - from <= kSameInstant) {
      shared_key = true;
      continue;
    }
    plan.segments.push_back({from, b, from});
    from = b;
  }
  plan.segments.push_back({from, d, from});
  if (video != nullptr && video->has_b_frames) {
    // The parts are files of their own: each starts its decoder afresh.
    std::vector<double> bounds_asked;
    for (const auto& s : plan.segments)
      bounds_asked.push_back(s.end);
    ZUVAN_TAKE(cut, plan_video_cuts(plan.segments, d, listed, packets, SegmentJoin::None));
    plan.segments = std::move(cut.segments);
    plan.cuts = std::move(cut.cuts);
    // A part that had to end before its boundary leaves out the pictures shown in between.
    std::vector<double> lost;
    for (std::size_t n = 0; n < plan.segments.size(); ++n) {
      for (const auto& window : listed) {
        for (const auto& p : window.packets) {
          if (p.pts >= plan.segments[n].end - kSameInstant &&
              p.pts < bounds_asked[n] - kSameInstant) {
            lost.push_back(p.pts);
          }
        }
      }
    }
    sort_key_frames(lost);
    plan.left_out = lost.size();
  }
  for (const auto& s : plan.segments)
    plan.output_duration += s.end - s.start;
  plan.notes = split_plan_notes(source, plan, found, cut_off, shared_key, past_last_key);
  return plan;
}

std::vector<std::string> split_part_args(const SplitSave& save, const MediaInfo& source,
                                         const CutStretch& stretch, const std::string& part) {
  TrackSelection tracks = save.selection;
  const StreamInfo* sound = nullptr;
  if (save.sound_only) {
    tracks = {split_kept_tracks(save, source), {}, false};
    if (tracks.kept.size() == 1) sound = stream_by_index(source.streams, tracks.kept.front().index);
  }
  auto args = with_source_input_args(
      cut_args(tracks, source.streams, save.container, save.source, stretch, {}), source,
      save.source);
  if (sound != nullptr) use_sound_codec(args, sound_codec(*sound, save.container, false));
  args.push_back(part);
  return args;
}

namespace {

// The split's parts as the pieces of a cut are made and converted.
VideoSave as_video_save(const SplitSave& save) {
  VideoSave video;
  video.container = save.container;
  video.selection = save.selection;
  return video;
}

}  // namespace

std::optional<OutputContainer> split_piece_container(const SplitSave& save,
                                                     const MediaInfo& source) {
  if (save.sound_only || !converts_subtitles(save.selection)) return std::nullopt;
  return piece_container(source);
}

std::vector<std::string> split_piece_args(const SplitSave& save, const MediaInfo& source,
                                          const CutStretch& stretch, const std::string& piece) {
  return piece_args(as_video_save(save), source, save.source, stretch, {}, piece);
}

std::vector<std::string> split_conversion_args(const SplitSave& save, const MediaInfo& source,
                                               const std::string& piece, const std::string& part) {
  return piece_conversion_args(as_video_save(save), source, save.source, piece, part);
}

namespace {

// An input number as an option names it ("2", "2:a:0", "-2:s" to leave out), moved by
// `offset`; "-1" (none) stays.
std::optional<std::string> moved_input(const std::string& value, std::uint64_t offset) {
  if (value == "-1") return value;
  const bool negative = value.starts_with('-');
  const std::string rest = value.substr(negative ? 1 : 0);
  const auto colon = rest.find(':');
  const auto number = numbers::parse_int(rest.substr(0, colon));
  if (!number || *number < 0) return std::nullopt;
  return (negative ? "-" : "") + numbers::integer(static_cast<std::uint64_t>(*number) + offset) +
         (colon == std::string::npos ? "" : rest.substr(colon));
}

}  // namespace

std::optional<std::vector<std::string>> parts_in_one_run(
    const std::vector<std::vector<std::string>>& parts) {
  std::vector<std::string> one;
  std::uint64_t inputs = 0;
  for (const auto& part : parts) {
    std::uint64_t own = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
      const std::string& arg = part[i];
      if (arg == "-filter_complex" || arg == "-lavfi" || arg == "-filter_complex_script") {
        return std::nullopt;
      }
      one.push_back(arg);
      if (i + 1 >= part.size()) continue;
      if (arg == "-i") {
        ++own;
      } else if (arg == "-map" || arg == "-map_metadata" || arg == "-map_chapters") {
        auto moved = moved_input(part[++i], inputs);
        if (!moved) return std::nullopt;
        one.push_back(std::move(*moved));
      }
    }
    inputs += own;
  }
  return one;
}

namespace {

// A time as ffmpeg reads it ("14.050", "0.050000"), in whole microseconds: digits with at
// most six after the point; none for anything else.
std::optional<std::int64_t> microseconds(const std::string& text) {
  const auto point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  const auto digits = [](const std::string& t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || whole.size() > 9 || fraction.size() > 6 || !digits(whole) ||
      !digits(fraction)) {
    return std::nullopt;
  }
  const auto seconds = numbers::parse_int(whole);
  const auto part = numbers::parse_int(fraction.empty() ? "0" : fraction);
  if (!seconds || !part) return std::nullopt;
  std::int64_t micros = *part;
  for (std::size_t i = fraction.size(); i < 6; ++i)
    micros *= 10;
  return *seconds * 1'000'000 + micros;
}

// How a part's run opens the source: "-itsoffset X -ss Y -i SOURCE", or "-i SOURCE" for a part
// read from the file's start unsought; the opening's length, the source, and the part's start
// on the source's time line in microseconds.
struct PartOpening {
  std::size_t size = 0;
  std::string_view source;
  std::int64_t start = 0;
};

std::optional<PartOpening> part_opening(const std::vector<std::string>& part) {
  if (part.size() > 2 && part[0] == "-i") return PartOpening{2, part[1], 0};
  if (part.size() <= 6 || part[0] != "-itsoffset" || part[2] != "-ss" || part[4] != "-i") {
    return std::nullopt;
  }
  const auto offset = microseconds(part[1]);
  const auto seek = microseconds(part[3]);
  if (!offset || !seek || *seek < *offset) return std::nullopt;
  return PartOpening{6, part[5], *seek - *offset};
}

std::string microseconds_text(std::int64_t micros) {
  std::string fraction = numbers::integer(micros % 1'000'000);
  fraction.insert(0, 6 - fraction.size(), '0');
  return numbers::integer(micros / 1'000'000) + "." + fraction;
}

}  // namespace

std::optional<std::vector<std::string>> parts_from_one_reading(
    const MediaInfo& source, const EditPlan& plan,
    const std::vector<std::vector<std::string>>& parts) {
  const StreamInfo* video = real_video_stream(source);
  if (parts.size() < 2 || !format_traits(source.format).every_packet_indexed || video == nullptr ||
      video->has_b_frames || !plan.starts_decoded_when_shown) {
    return std::nullopt;
  }
  const auto first = part_opening(parts[0]);
  if (!first) return std::nullopt;
  std::vector<std::string> one;
  std::string first_map;
  for (std::size_t n = 0; n < parts.size(); ++n) {
    const auto& part = parts[n];
    const auto opening = part_opening(part);
    if (!opening || opening->source != first->source) return std::nullopt;
    const std::int64_t start = opening->start;
    // The first part is read as its own run reads it, and its start is the others' 0.
    if ((n == 0) != (start == 0)) return std::nullopt;
    std::vector<std::string> output;
    for (std::size_t i = opening->size; i < part.size(); ++i) {
      const std::string& arg = part[i];
      if (arg == "-i" || arg == "-ss" || arg == "-to" || arg.starts_with("-bsf") ||
          arg.starts_with("-copypriorss:v") || arg.starts_with("-filter") || arg == "-lavfi") {
        return std::nullopt;
      }
      if (arg != "-map" || i + 1 >= part.size()) continue;
      // Only the source's video (whose key frames the plan listed; a cover picture, which
      // each run's opening reads again, is no such stream) and sound, each named by its
      // number, each with a time base in which the part's start is a whole number of ticks.
      const std::string& map = part[i + 1];
      if (!map.starts_with("0:")) return std::nullopt;
      const auto index = numbers::parse_int(map.substr(2));
      const StreamInfo* stream =
          index && *index >= 0 ? stream_by_index(source.streams, static_cast<std::uint64_t>(*index))
                               : nullptr;
      if (stream == nullptr || (stream->kind != StreamKind::Audio && stream != video) ||
          stream->time_base.num <= 0 || stream->time_base.den <= 0 ||
          stream->time_base.den > 1'000'000'000 || start > 1'000'000'000'000 ||
          (start * stream->time_base.den) % (stream->time_base.num * 1'000'000) != 0) {
        return std::nullopt;
      }
      if (first_map.empty()) first_map = map;
    }
    if (n == 0) {
      one.assign(part.begin(), part.end());
    } else {
      one.insert(one.end(), {"-ss", microseconds_text(start)});
      one.insert(one.end(), part.begin() + static_cast<std::ptrdiff_t>(opening->size), part.end());
    }
  }
  if (first_map.empty()) return std::nullopt;
  // An output that takes the packets of one stream as they are read, to no file: the run's
  // progress follows the reading of the source from the first part to the last.
  one.insert(one.end(), {"-map", first_map, "-c", "copy", "-f", "null", "-"});
  return one;
}

std::string taken_part_names_note() {
  return "Other files took the parts' names while they were being saved, so the parts have "
         "the next free names.";
}

std::string taken_part_names_error() {
  return "Other files kept taking the parts' names while they were being saved, so nothing was "
         "saved.";
}

std::string shared_key_frame_note() {
  return "Some split points have no key frame between them where a part can start, so there "
         "are fewer parts.";
}

std::string no_later_key_frame_note(double point) {
  return "This video has no key frame after " + numbers::fixed_decimals(point, 1) +
         " s where a part can start, so there are fewer parts.";
}

std::string left_out_pictures_note() {
  return "A few pictures just before the split points depend on the part after them, so they "
         "couldn't be kept without re-encoding and were left out.";
}

std::string no_parts_error() {
  return "The video couldn't be split: the editing tool made no parts, so nothing was saved.";
}

}  // namespace zuvan
