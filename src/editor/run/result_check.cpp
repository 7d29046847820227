#include "editor/run/result_check.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "core/utf8.h"
#include "editor/model/edit_times.h"
#include "editor/model/format_traits.h"
#include "editor/model/sound_save.h"
#include "editor/model/tool_failure.h"
#include "editor/run/demux_input.h"
#include "editor/run/media_probe.h"
#include "editor/run/timed_packets.h"

namespace zuvan {

namespace {

// The tracks of `path` as its headers declare them: the tool wrote them, and only their kinds
// count here (the streams' own reading would decode pictures), except where it has no such
// headers.
Result<TrackCount> declared_tracks(const DemuxLibrary& lib, const std::string& path) {
  ZUVAN_TAKE(input, DemuxInput::open(lib, path, {}, true));
  // A file type without a header that lists its streams (an MPEG program stream) is read
  // until they are found.
  if ((input.context()->ctx_flags & AVFMTCTX_NOHEADER) != 0) {
    ZUVAN_TAKE(read, DemuxInput::open(lib, path, {}));
    input = std::move(read);
  }
  TrackCount count;
  const AVFormatContext& context = *input.context();
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream& s = *context.streams[i];
    const bool cover = (s.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    if (s.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !cover) ++count.video;
    if (s.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++count.audio;
  }
  return count;
}

// Measures `made` (read on its own time line, its first picture judged) against `planned`:
// check_against_plan, and a first picture that must decode as a key frame.
Status measure(const FilePackets& made, const std::vector<PlannedTrack>& planned,
               std::size_t stretches) {
  ZUVAN_CHECK(check_against_plan(planned, spans_of_packets(made), stretches));
  if (made.first_picture == false) return error(damaged_file_error());
  return {};
}

// Whether the first picture is judged: where the plan keeps some of the video.
PictureCheck picture_check(const std::vector<PlannedTrack>& planned) {
  return std::any_of(
             planned.begin(), planned.end(),
             [](const PlannedTrack& t) { return t.kind == StreamKind::Video && t.length > 0; })
             ? PictureCheck::First
             : PictureCheck::None;
}

}  // namespace

Status check_result_tracks(const EditTools& tools, const std::filesystem::path& result,
                           const TrackCount& expected) {
  const std::string path = utf8::to_valid(result.string());
  // The result is read afresh, never through the held opening of the source.
  TrackCount held;
  if (tools.demux != nullptr) {
    ZUVAN_TAKE(declared, declared_tracks(*tools.demux, path));
    held = declared;
  } else {
    ZUVAN_TAKE(info, run_ffprobe(tools.ffprobe, path));
    held = count_tracks(info.streams);
  }
  if (held.video < expected.video || held.audio < expected.audio) {
    return error(damaged_file_error());
  }
  return {};
}

Result<std::vector<TrackSpan>> read_track_spans(const EditTools& tools, const std::string& path,
                                                double origin, const ToolLimits& limits) {
  ZUVAN_TAKE(packets, read_source_track_ends(tools, path, origin, limits));
  return spans_of_packets(packets);
}

namespace {

// How far around a stretch its source's packets are read: past the packets a cut may keep
// across its ends (pictures shown before a key frame that are decoded after it).
constexpr double kAround = 1;

// Whether a copy from `source_format` into `result_format` keeps every packet's bytes: within
// one format, or between two that store them bare (FormatTraits).
bool stored_alike(std::string_view source_format, std::string_view result_format) {
  return source_format == result_format || (format_traits(source_format).packets_stored_bare &&
                                            format_traits(result_format).packets_stored_bare);
}

bool sizes_compared(std::string_view source_format, std::string_view result_format,
                    std::string_view codec, bool joined) {
  // ffmpeg's mpeg4 video (Xvid, DivX): its packed B-frames are unpacked by a counted cut.
  if (codec == "mpeg4") return false;
  // The concat demuxer of a join writes H.264's and HEVC's parameter sets into every key frame.
  if (joined && (codec == "h264" || codec == "hevc")) return false;
  // Streams without a header (MPEG transport and program streams) are split into packets anew.
  if (!format_traits(source_format).streams_listed_in_header) return false;
  return stored_alike(source_format, result_format);
}

// The tracks of `file` of `kind` in the order `kept` names them (all of them without `kept`).
std::vector<const TrackPackets*> kept_of_kind(const FilePackets& file,
                                              const std::vector<KeptStream>* kept,
                                              StreamKind kind) {
  std::vector<const TrackPackets*> out;
  if (kept == nullptr) {
    for (const auto& t : file.tracks) {
      if (t.kind == kind) out.push_back(&t);
    }
    return out;
  }
  for (const auto& k : *kept) {
    for (const auto& t : file.tracks) {
      if (t.index == k.index && t.kind == kind) out.push_back(&t);
    }
  }
  return out;
}

// `ranges` widened by kAround, in order, those that then meet made one.
std::vector<TimeRange> read_windows(const std::vector<TimeRange>& ranges) {
  std::vector<TimeRange> wide;
  for (const auto& r : ranges)
    wide.push_back({r.start - kAround, r.end + kAround});
  return merge_ranges(std::move(wide));
}

// Whether every window of `inner` lies within one of `outer` (both in order, apart).
bool within(const std::vector<TimeRange>& inner, const std::vector<TimeRange>& outer) {
  return std::all_of(inner.begin(), inner.end(), [&](const TimeRange& w) {
    return std::any_of(outer.begin(), outer.end(),
                       [&](const TimeRange& o) { return o.start <= w.start && w.end <= o.end; });
  });
}

}  // namespace

ResultCheck::ResultCheck(const EditTools& tools, const ToolLimits& limits, const std::string& path,
                         double origin, std::vector<TrackSpan> spans, std::vector<KeptStream> kept,
                         double planned_end, bool encoded_sound)
    : tools_(tools), limits_(limits), planned_end_(planned_end), encoded_sound_(encoded_sound) {
  sources_.push_back({path, origin, planned_end, std::move(spans), std::move(kept)});
}

ResultCheck ResultCheck::reading_ahead(const EditTools& tools, const ToolLimits& limits,
                                       const std::string& path, double origin,
                                       std::optional<std::vector<TrackSpan>> spans,
                                       std::vector<KeptStream> kept, double planned_end,
                                       bool encoded_sound, std::vector<PlanSegment> segments) {
  ResultCheck check(tools, limits, path, origin, {}, std::move(kept), planned_end, encoded_sound);
  check.ahead_ = std::make_shared<Ahead>();
  check.ahead_->segments = std::move(segments);
  if (spans) {
    check.ahead_->spans = std::move(*spans);
    check.ahead_->spans_given = true;
  }
  return check;
}

Status ResultCheck::read_ahead() const {
  if (!ahead_) return {};
  std::call_once(ahead_->once, [this] {
    Ahead& ahead = *ahead_;
    if (!ahead.spans_given) {
      const Source& source = sources_.front();
      auto spans = read_track_spans(tools_, source.path, source.origin, limits_);
      if (!spans) {
        ahead.read = std::move(spans).take_error();
        return;
      }
      ahead.spans = std::move(*spans);
    }
    // The windows that same_packets reads of each source: a save's stretches of its source, or
    // each of a join's files whole.
    std::vector<std::vector<TimeRange>> ranges(ahead.whole_sources ? sources_.size() : 1);
    for (std::size_t n = 0; n < ranges.size(); ++n) {
      if (ahead.whole_sources) ranges[n].push_back({0, sources_[n].duration});
    }
    for (const auto& s : ahead.segments)
      ranges.front().push_back({s.start, s.end});
    for (std::size_t n = 0; n < ranges.size(); ++n) {
      const Source& source = sources_[n];
      ahead.windows.push_back(read_windows(ranges[n]));
      auto packets =
          read_timed_packets(tools_, source.path, source.origin, ahead.windows.back(), limits_);
      if (!packets) {
        ahead.read = std::move(packets).take_error();
        return;
      }
      ahead.packets.push_back(std::move(*packets));
    }
  });
  return ahead_->read;
}

const std::vector<TrackSpan>& ResultCheck::spans() const {
  return ahead_ ? ahead_->spans : sources_.front().spans;
}

Result<ResultCheck> ResultCheck::of_join(const EditTools& tools, const ToolLimits& limits,
                                         const std::vector<MediaInfo>& inputs) {
  ResultCheck check(tools, limits);
  check.joined_ = true;
  for (const auto& input : inputs) {
    ZUVAN_TAKE(spans, read_track_spans(tools, input.path, input.start, limits));
    // A file lasts as far as its packets reach where its header says less.
    double length = input.duration;
    for (const auto& span : spans) {
      if (span.first) length = std::max(length, span.end);
    }
    check.sources_.push_back({input.path, input.start, length, std::move(spans), {}});
    check.longer_.push_back(length > input.duration + kSameInstant);
  }
  check.ahead_ = std::make_shared<Ahead>();
  check.ahead_->whole_sources = true;
  check.ahead_->spans_given = true;
  return check;
}

std::vector<std::optional<double>> ResultCheck::join_lengths() const {
  std::vector<std::optional<double>> lengths;
  for (std::size_t n = 0; n < sources_.size(); ++n) {
    lengths.push_back(n < longer_.size() && longer_[n] ? std::optional(sources_[n].duration)
                                                       : std::nullopt);
  }
  return lengths;
}

Status ResultCheck::check(const std::filesystem::path& result,
                          const std::vector<PlanSegment>& segments) const {
  ZUVAN_CHECK(read_ahead());
  const Source& source = sources_.front();
  std::vector<Copied> copied;
  for (const auto& s : segments)
    copied.push_back({0, {s.start, s.end}});
  return check_copies(result, planned_tracks(spans(), source.kept, segments, planned_end_), copied,
                      encoded_sound_);
}

Status ResultCheck::check_piece(const std::filesystem::path& piece,
                                const PlanSegment& segment) const {
  ZUVAN_CHECK(read_ahead());
  const Source& source = sources_.front();
  // A piece's sound is the source's, copied: a mute encodes it anew in the join.
  return check_copies(piece, planned_tracks(spans(), source.kept, {segment}, planned_end_),
                      {{0, {segment.start, segment.end}}}, false);
}

Status ResultCheck::check_join(const std::filesystem::path& result) const {
  ZUVAN_CHECK(read_ahead());
  std::vector<std::vector<TrackSpan>> spans;
  std::vector<double> durations;
  std::vector<Copied> copied;
  for (std::size_t n = 0; n < sources_.size(); ++n) {
    spans.push_back(sources_[n].spans);
    durations.push_back(sources_[n].duration);
    copied.push_back({n, {0, sources_[n].duration}});
  }
  // Each file whole, one after the other: the concat demuxer moves each file's times to where
  // the one before ends, which keeps them apart as they are in the file.
  return check_copies(result, planned_join_tracks(spans, durations), copied, encoded_sound_);
}

Status ResultCheck::check_copies(const std::filesystem::path& result,
                                 const std::vector<PlannedTrack>& planned,
                                 const std::vector<Copied>& copied, bool encoded_sound) const {
  // The result is read once, whole: its lengths and first picture, then its packets.
  ZUVAN_TAKE(made, read_timed_packets(tools_, utf8::to_valid(result.string()), 0, {}, limits_,
                                      picture_check(planned)));
  ZUVAN_CHECK(measure(made, planned, copied.size()));
  return same_packets(made, copied, encoded_sound);
}

Status ResultCheck::same_packets(const FilePackets& made, const std::vector<Copied>& copied,
                                 bool encoded_sound) const {
  // A result timed by its packets' count (raw DV), or a copy of such a source (a piece of it,
  // in Matroska), is measured by the lengths check alone.
  if (format_traits(made.format).timed_by_count) return {};
  // Each source read once, around the stretches the result copies of it, or taken from what
  // was read ahead where that holds them.
  std::vector<FilePackets> owned(sources_.size());
  std::vector<const FilePackets*> read(sources_.size(), nullptr);
  for (std::size_t n = 0; n < sources_.size(); ++n) {
    std::vector<TimeRange> ranges;
    for (const auto& c : copied) {
      if (c.source == n) ranges.push_back(c.stretch);
    }
    if (ranges.empty()) continue;
    const auto windows = read_windows(ranges);
    if (ahead_ && n < ahead_->packets.size() && within(windows, ahead_->windows[n])) {
      read[n] = &ahead_->packets[n];
    } else {
      ZUVAN_TAKE(packets, read_timed_packets(tools_, sources_[n].path, sources_[n].origin, windows,
                                             limits_));
      owned[n] = std::move(packets);
      read[n] = &owned[n];
    }
    if (format_traits(read[n]->format).timed_by_count) return {};
  }
  for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
    if (kind == StreamKind::Audio && encoded_sound) continue;
    const auto held = kept_of_kind(made, nullptr, kind);
    for (std::size_t t = 0; t < held.size(); ++t) {
      std::vector<StretchPackets> stretches;
      bool sizes = true;
      bool compared = true;
      for (const auto& c : copied) {
        const Source& source = sources_[c.source];
        const auto tracks =
            kept_of_kind(*read[c.source], source.kept.empty() ? nullptr : &source.kept, kind);
        // A track the result holds more of than the source (none of it kept) is not the
        // source's copy; the lengths judge it.
        if (t >= tracks.size() || tracks[t]->codec != held[t]->codec ||
            encoded_without_loss(held[t]->codec)) {
          compared = false;
          break;
        }
        sizes =
            sizes && sizes_compared(read[c.source]->format, made.format, held[t]->codec, joined_);
        StretchPackets stretch{c.stretch.start, c.stretch.end, {}};
        for (const auto& p : tracks[t]->packets) {
          if (p.at >= c.stretch.start - kAround && p.at <= c.stretch.end + kAround) {
            stretch.packets.push_back(p);
          }
        }
        stretches.push_back(std::move(stretch));
      }
      if (compared && !holds_stretches(held[t]->packets, stretches, sizes)) {
        return error(damaged_file_error());
      }
    }
  }
  return {};
}

}  // namespace zuvan
