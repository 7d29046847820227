#include "editor/model/edit_plan.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <tuple>

#include "core/json_record.h"
#include "core/numbers.h"
#include "editor/model/format_traits.h"
#include "editor/model/join_check.h"
#include "editor/model/key_frames.h"
#include "editor/model/output_container.h"
#include "editor/model/stream_args.h"
#include "editor/model/track_selection.h"
#include "editor/model/track_spans.h"
#include "editor/model/video_cuts.h"

namespace zuvan {

namespace {

constexpr double kKeyFrameReach = 30;
// How far around a segment's end its packets are listed: more than the pictures stored out of
// order reach.
constexpr double kEndReach = 1;
// How far back an end is looked for where the next segment's key frame goes on counting the
// picture order and no end within kEndReach suits it.
constexpr double kOrderedReach = 10;

constexpr const char* kTooShort = "The parts left are too short to keep without re-encoding.";

std::vector<TimeRange> ranges_of(const std::vector<EditOp>& ops, EditOpType type, double duration) {
  std::vector<TimeRange> out;
  for (const auto& op : ops) {
    if (op.type != type) continue;
    if (auto r = op_range(op, duration)) out.push_back(*r);
  }
  return out;
}

// The removed stretches joined where they overlap or touch: taking out their union leaves the
// same parts as taking them out one by one (a point left between two that touch is no part).
std::vector<TimeRange> removed_union(std::vector<TimeRange> removed) {
  std::sort(removed.begin(), removed.end(),
            [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
  std::vector<TimeRange> out;
  for (const auto& r : removed) {
    if (!out.empty() && r.start <= out.back().end) {
      out.back().end = std::max(out.back().end, r.end);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

// Takes the `removed` stretches (sorted, apart) out of the `parts` (sorted, apart): what is left
// of each part, in order, without pieces of no length.
std::vector<TimeRange> cut_out(const std::vector<TimeRange>& parts,
                               const std::vector<TimeRange>& removed) {
  std::vector<TimeRange> out;
  auto next = removed.begin();
  for (const auto& part : parts) {
    // The removed stretches that end before the part can touch no later part either.
    while (next != removed.end() && next->end <= part.start)
      ++next;
    double from = part.start;
    for (auto r = next; r != removed.end() && r->start < part.end; ++r) {
      if (r->start > from) out.push_back({from, r->start});
      from = std::max(from, r->end);
    }
    if (part.end > from) out.push_back({from, part.end});
  }
  return out;
}

std::optional<double> last_at_most(const std::vector<double>& key_frames, double limit) {
  const auto after = std::upper_bound(key_frames.begin(), key_frames.end(), limit);
  if (after == key_frames.begin()) return std::nullopt;
  return *(after - 1);
}

// The start of a part after the first: forward to a key frame within it, else back to one
// after the previous segment's end.
std::optional<double> later_start(const std::vector<double>& key_frames, const TimeRange& part,
                                  double previous_end) {
  const auto within =
      std::lower_bound(key_frames.begin(), key_frames.end(), part.start - kSameInstant);
  if (within != key_frames.end() && *within < part.end - kShortestPart) return *within;
  const auto at = std::lower_bound(key_frames.begin(), key_frames.end(), part.start);
  if (at != key_frames.begin() && previous_end + kSameInstant < *(at - 1)) return *(at - 1);
  return std::nullopt;
}

double total_length(const std::vector<PlanSegment>& segments) {
  double sum = 0;
  for (const auto& s : segments)
    sum += s.end - s.start;
  return sum;
}

}  // namespace

std::optional<TimeRange> op_range(const EditOp& op, double duration) {
  if (!std::isfinite(op.from) || !std::isfinite(op.to)) return std::nullopt;
  const double lo = std::max(0.0, std::min(op.from, op.to));
  const double hi = std::min(duration, std::max(op.from, op.to));
  if (!(hi - lo > kSameInstant)) return std::nullopt;
  return TimeRange{lo, hi};
}

std::vector<TimeRange> merge_ranges(std::vector<TimeRange> ranges) {
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
  std::vector<TimeRange> out;
  for (const auto& r : ranges) {
    if (!out.empty() && out.back().end + kSameInstant >= r.start) {
      out.back().end = std::max(out.back().end, r.end);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

std::vector<TimeRange> kept_parts(const std::vector<EditOp>& ops, double duration) {
  std::vector<TimeRange> parts = merge_ranges(ranges_of(ops, EditOpType::Keep, duration));
  if (parts.empty()) parts.push_back({0, duration});
  parts = cut_out(parts, removed_union(ranges_of(ops, EditOpType::Remove, duration)));
  std::erase_if(parts, [](const TimeRange& p) { return !(p.end - p.start >= kShortestPart); });
  return parts;
}

std::vector<TimeRange> muted_parts(const std::vector<EditOp>& ops, double duration) {
  return merge_ranges(ranges_of(ops, EditOpType::Mute, duration));
}

std::vector<PlanSegment> snap_to_key_frames(const std::vector<TimeRange>& parts,
                                            const std::vector<double>& key_frames) {
  std::vector<PlanSegment> out;
  for (const auto& part : parts) {
    std::optional<double> start;
    if (part.start <= kSameInstant) {
      start = 0.0;
    } else if (out.empty()) {
      start = last_at_most(key_frames, part.start + kSameInstant).value_or(0.0);
    } else {
      start = later_start(key_frames, part, out.back().end);
    }
    if (!start || !(part.end - *start >= kShortestPart)) continue;
    out.push_back({*start, part.end, part.start});
  }
  return out;
}

namespace {

// The key frames of the listed windows, sorted by time, each with the window and place it is
// listed at: what a segment's start and the key frames within a segment are looked up in,
// without walking every window for each segment.
class ListedKeys {
 public:
  explicit ListedKeys(const std::vector<ListedWindow>& listed) : listed_(listed) {
    for (std::size_t w = 0; w < listed.size(); ++w) {
      for (std::size_t i = 0; i < listed[w].packets.size(); ++i) {
        if (listed[w].packets[i].key) keys_.push_back({listed[w].packets[i].pts, w, i});
      }
    }
    std::sort(keys_.begin(), keys_.end(), [](const Entry& a, const Entry& b) {
      return std::tie(a.pts, a.window, a.index) < std::tie(b.pts, b.window, b.index);
    });
  }

  // The key frame's packet at `start` (within half a millisecond), the first one listed.
  const VideoPacket* at(double start) const {
    const Entry* first = nullptr;
    for (const Entry& e : near(start)) {
      if (std::fabs(e.pts - start) > kSameInstant) continue;
      if (first == nullptr || std::tie(e.window, e.index) < std::tie(first->window, first->index))
        first = &e;
    }
    return first == nullptr ? nullptr : &packet(*first);
  }

  // The most packets right after the key frame at `start` that show before it, in any window.
  std::size_t leading(double start) const {
    const auto at_start = [&](const Entry& e) {
      return e.pts >= start - kSameInstant && e.pts <= start + kSameInstant;
    };
    const auto candidates = near(start);
    std::size_t most = 0;
    for (const Entry& e : candidates) {
      // Each window counts from its first key frame at the start.
      if (!at_start(e)) continue;
      const bool first_in_window =
          std::none_of(candidates.begin(), candidates.end(), [&](const Entry& other) {
            return at_start(other) && other.window == e.window && other.index < e.index;
          });
      if (!first_in_window) continue;
      most =
          std::max(most, leading_packets(listed_[e.window].packets.span().subspan(e.index), start));
    }
    return most;
  }

  // The key frames of `segment` after its start, ascending, that leave it 0.1 s or more; of
  // key frames within half a millisecond of each other the first listed.
  std::vector<VideoPacket> later(const PlanSegment& segment) const {
    const auto from = std::upper_bound(keys_.begin(), keys_.end(), segment.start + kSameInstant,
                                       [](double t, const Entry& e) { return t < e.pts; });
    const auto to = std::lower_bound(from, keys_.end(), segment.end - kShortestPart,
                                     [](const Entry& e, double t) { return e.pts < t; });
    std::vector<Entry> inside(from, to);
    std::sort(inside.begin(), inside.end(), [](const Entry& a, const Entry& b) {
      return std::tie(a.window, a.index) < std::tie(b.window, b.index);
    });
    std::vector<VideoPacket> keys;
    for (const Entry& e : inside) {
      const VideoPacket& p = packet(e);
      if (std::none_of(keys.begin(), keys.end(), [&](const VideoPacket& k) {
            return std::fabs(k.pts - p.pts) <= kSameInstant;
          })) {
        keys.push_back(p);
      }
    }
    std::sort(keys.begin(), keys.end(),
              [](const VideoPacket& a, const VideoPacket& b) { return a.pts < b.pts; });
    return keys;
  }

  // The picture order of the key frame at `start` where a join onto it goes on counting the
  // order of the stretch before (counts_on_across_join).
  std::optional<SliceOrder> open_order(double start) const {
    const VideoPacket* key = at(start);
    if (key != nullptr && key->order && counts_on_across_join(*key->order)) return key->order;
    return std::nullopt;
  }

 private:
  struct Entry {
    double pts = 0;
    std::size_t window = 0;
    std::size_t index = 0;
  };

  const VideoPacket& packet(const Entry& e) const { return listed_[e.window].packets[e.index]; }

  // The entries within a millisecond of `time`: every one that a test of half a millisecond,
  // however it is rounded, can take.
  std::span<const Entry> near(double time) const {
    const auto from = std::lower_bound(keys_.begin(), keys_.end(), time - 2 * kSameInstant,
                                       [](const Entry& e, double t) { return e.pts < t; });
    const auto to = std::upper_bound(from, keys_.end(), time + 2 * kSameInstant,
                                     [](double t, const Entry& e) { return t < e.pts; });
    return {from, to};
  }

  const std::vector<ListedWindow>& listed_;
  std::vector<Entry> keys_;
};

// The packets around a segment's end, a listed window's or a listing of their own, with their
// clean ends. Stays where it is made: it points into itself.
class PacketsAround {
 public:
  PacketsAround() = default;
  PacketsAround(const PacketsAround&) = delete;
  PacketsAround& operator=(const PacketsAround&) = delete;

  void use(const CleanEnds& listed) { ends_ = &listed; }
  void take(SharedPackets packets) {
    own_packets_ = std::move(packets);
    ends_ = &own_.emplace(own_packets_.span());
  }
  const CleanEnds& ends() const { return *ends_; }

 private:
  SharedPackets own_packets_;
  std::optional<CleanEnds> own_;
  const CleanEnds* ends_ = nullptr;
};

// How the end of `segment` is cut where the segment after it starts at a key frame that a join
// goes on counting the order onto, `next` (counts_on_across_join). None when no end of the
// stretch lets that key frame decode right.
Result<std::optional<CleanEnd>> end_before_open_key(const PlanSegment& segment,
                                                    const SliceOrder& next, double from, double to,
                                                    PacketsAround& around,
                                                    const PacketSource& packets) {
  auto clean = around.ends().ordered_end(segment.end, next);
  if (clean && clean->end - segment.start >= kShortestPart) return clean;
  // Looked for further back, as far as the stretch reaches.
  const double back = std::max(segment.end - kOrderedReach, segment.start);
  if (back < from) {
    ZUVAN_TAKE(further, packets(back, to));
    around.take(std::move(further));
    clean = around.ends().ordered_end(segment.end, next);
  }
  if (clean && clean->end - segment.start >= kShortestPart) return clean;
  return std::optional<CleanEnd>();
}

// Moves the end of each segment of a video stored in the order it is shown that falls between
// two pictures to the nearer of them (the later one half-way between), so that the last picture
// the stretch keeps lasts as long as the others (one cut short reads as a change of frame
// rate): back to the picture on screen there, or on to the next one where the segment after it
// starts no earlier. The pictures are those of a listed window that holds the end, else of a
// listing around it. An end stays where the segment would become too short, where no picture
// follows it, and where the pictures there last longer than kLongestPicture (a listing of key
// frames alone tells nothing of the others).
Status end_on_whole_pictures(std::vector<PlanSegment>& segments, double duration,
                             const std::vector<ListedWindow>& listed, const PacketSource& packets) {
  constexpr double kLongestPicture = 0.1;
  for (std::size_t n = 0; n < segments.size(); ++n) {
    PlanSegment& segment = segments[n];
    if (segment.end >= duration - kSameInstant) continue;
    const auto holding = std::find_if(listed.begin(), listed.end(), [&](const ListedWindow& w) {
      return w.from < segment.end - kSameInstant && w.to > segment.end + kLongestPicture;
    });
    SharedPackets own;
    if (holding == listed.end()) {
      ZUVAN_TAKE(around, packets(std::max(segment.end - kEndReach, 0.0),
                                 std::min(segment.end + kEndReach, duration)));
      own = std::move(around);
    }
    std::optional<double> shown;  // the picture on screen at the end
    std::optional<double> next;
    for (const VideoPacket& p : holding == listed.end() ? own : holding->packets) {
      if (p.pts <= segment.end + kSameInstant) {
        shown = std::max(shown.value_or(p.pts), p.pts);
      } else {
        next = std::min(next.value_or(p.pts), p.pts);
      }
    }
    if (!shown || !next || segment.end - *shown <= kSameInstant ||
        *next - *shown > kLongestPicture) {
      continue;
    }
    const double limit = n + 1 < segments.size() ? segments[n + 1].start : duration;
    const bool back = segment.end - *shown < *next - segment.end || *next > limit + kSameInstant;
    const double end = back ? *shown : *next;
    if (end - segment.start >= kShortestPart) segment.end = end;
  }
  return {};
}

// Where no end of `segment` lets the key frame of the segment `after` it decode right: a later
// key frame of `after` that some end lets decode right, when starting there leaves out less than
// leaving `segment` out; none when leaving it out loses least.
std::optional<double> later_join(const ListedKeys& keys, const PlanSegment& segment,
                                 const PlanSegment& after, const CleanEnds& around) {
  std::optional<double> later;
  double least = segment.end - segment.start;  // what leaving this stretch out loses
  for (const VideoPacket& k : keys.later(after)) {
    if (k.pts - after.start >= least) break;
    const auto fits = k.order && counts_on_across_join(*k.order)
                          ? around.ordered_end(segment.end, *k.order)
                          : around.clean_end(segment.end);
    if (!fits || fits->end - segment.start < kShortestPart) continue;
    const double lost = k.pts - after.start + segment.end - fits->end;
    if (lost < least) {
      least = lost;
      later = k.pts;
    }
  }
  return later;
}

// The clean ends of the listed window that held the last end looked at: the next end is mostly
// in it too.
class EndWindows {
 public:
  EndWindows(const std::vector<ListedWindow>& listed, const PacketSource& packets)
      : listed_(listed), packets_(packets), window_(listed.end()) {}

  // Puts into `around` the packets in [from, to] around a segment's `end`: those of a listed
  // window that begins before the end and reaches past `to`, which holds what is needed, else
  // a listing of their own.
  Status list(PacketsAround& around, double end, double from, double to) {
    const auto holding = std::find_if(listed_.begin(), listed_.end(), [&](const ListedWindow& w) {
      return w.from < end - kSameInstant && w.to >= to;
    });
    if (holding == listed_.end()) {
      ZUVAN_TAKE(asked, packets_(from, to));
      around.take(std::move(asked));
      return {};
    }
    if (holding != window_) {
      ends_.emplace(holding->packets.span());
      window_ = holding;
    }
    around.use(*ends_);
    return {};
  }

 private:
  const std::vector<ListedWindow>& listed_;
  const PacketSource& packets_;
  std::optional<CleanEnds> ends_;
  std::vector<ListedWindow>::const_iterator window_;
};

// What becomes of one segment of a video stored out of order: its cut, the segment ending where
// the copy stops; or, where no end of it lets the key frame of the segment after it decode
// right, that segment's later start (`next_start`), or this segment left out.
struct SegmentCut {
  enum class Kind { Cut, NextStartsLater, LeftOut };
  Kind kind = Kind::Cut;
  PlanSegment segment;
  VideoCut cut;
  double next_start = 0;
};

// A stream without presentation times is held to the stretch by its packets, counted from the
// key frame it starts at (`key`): the file's first packet for a stretch from its start.
Status count_packets(SegmentCut& out, std::optional<VideoPacket>& key, const CleanEnds& ends,
                     double duration, const PacketSource& packets) {
  if (ends.counted() && !key && out.segment.start <= kSameInstant) {
    ZUVAN_TAKE(first, packets(0, std::min(kEndReach, duration)));
    if (!first.empty() && first.front().key) key = first.front();
  }
  if (key && key->counted && key->dts && out.cut.video_until) {
    out.cut.packets = ends.packets_before(key->pts, out.segment.end, out.cut.leading);
  }
  return {};
}

// The cut of `segment`, which is joined to `next` where that is not null.
Result<SegmentCut> cut_segment(const PlanSegment& segment, const PlanSegment* next, double duration,
                               SegmentJoin join, const ListedKeys& keys, EndWindows& windows,
                               const PacketSource& packets) {
  SegmentCut out{SegmentCut::Kind::Cut, segment, {}, 0};
  out.cut.leading = keys.leading(segment.start);
  std::optional<VideoPacket> key;
  if (const VideoPacket* listed_at = keys.at(segment.start)) key = *listed_at;
  if (segment.end < duration - kSameInstant) {
    const double from = std::max(segment.end - kEndReach, 0.0);
    const double to = std::min(segment.end + kEndReach, duration);
    PacketsAround around;
    ZUVAN_CHECK(windows.list(around, segment.end, from, to));
    // A stretch from the start that ends before the first picture (the sound begins earlier)
    // has no picture to copy, and its piece would give the join's result no video track.
    if (next != nullptr && join == SegmentJoin::DropsEmptyTracks && segment.start <= kSameInstant &&
        around.ends().first_shown() >= segment.end - kSameInstant) {
      return SegmentCut{SegmentCut::Kind::LeftOut, segment, {}, 0};
    }
    // A join onto an H.264 key frame that is no IDR goes on counting the picture order.
    const auto next_order = next != nullptr ? keys.open_order(next->start) : std::nullopt;
    std::optional<CleanEnd> clean;
    if (next_order) {
      ZUVAN_TAKE(ordered, end_before_open_key(segment, *next_order, from, to, around, packets));
      if (!ordered) {
        if (const auto later = later_join(keys, segment, *next, around.ends())) {
          return SegmentCut{SegmentCut::Kind::NextStartsLater, segment, {}, *later};
        }
        return SegmentCut{SegmentCut::Kind::LeftOut, segment, {}, 0};
      }
      clean = ordered;
    } else {
      clean = around.ends().clean_end(segment.end);
    }
    if (clean && clean->end - segment.start >= kShortestPart) {
      out.segment.end = clean->end;
      out.cut.video_until = clean->video_until;
      // The last picture kept shows whole (one cut short reads as a change of frame rate): the
      // stretch goes on to where it stops showing, unless the next one starts before.
      const double limit = next != nullptr ? next->start : duration;
      if (clean->shown_until > out.segment.end + kSameInstant &&
          clean->shown_until <= limit + kSameInstant) {
        out.segment.end = clean->shown_until;
      }
    } else if (clean && join != SegmentJoin::None) {
      // Every end that stops the copy after a whole run of pictures leaves less than a part: a
      // copy held to the stretch's length instead would keep pictures of the stretch after it
      // (decoded before this one's last) or lose ones it needs. (A split's parts are left as
      // they are: each is a file of its own.)
      return SegmentCut{SegmentCut::Kind::LeftOut, segment, {}, 0};
    }
    ZUVAN_CHECK(count_packets(out, key, around.ends(), duration, packets));
  }
  out.cut.counted = key.has_value() && key->counted && key->dts.has_value();
  if (out.cut.counted) out.cut.key_dts = key->dts;
  return out;
}

}  // namespace

Result<VideoCutPlan> plan_video_cuts(const std::vector<PlanSegment>& segments, double duration,
                                     const std::vector<ListedWindow>& listed,
                                     const PacketSource& packets, SegmentJoin join) {
  const ListedKeys keys(listed);
  EndWindows windows(listed, packets);
  // The segments still to look at, the next one last, and those cut, in order. A segment whose
  // join fails is looked at again once what follows it changed (the next one's start, or the
  // next one left out).
  std::vector<PlanSegment> ahead(segments.rbegin(), segments.rend());
  VideoCutPlan done;
  while (!ahead.empty()) {
    const PlanSegment segment = ahead.back();
    ahead.pop_back();
    const PlanSegment* next = join != SegmentJoin::None && !ahead.empty() ? &ahead.back() : nullptr;
    ZUVAN_TAKE(cut, cut_segment(segment, next, duration, join, keys, windows, packets));
    switch (cut.kind) {
      case SegmentCut::Kind::Cut:
        done.segments.push_back(cut.segment);
        done.cuts.push_back(cut.cut);
        break;
      case SegmentCut::Kind::NextStartsLater:
        // The stretch after it starts at a later key frame of its own; this one is looked at
        // again.
        ahead.back().start = cut.next_start;
        ahead.push_back(segment);
        break;
      case SegmentCut::Kind::LeftOut:
        // This stretch is left out; the one before it is looked at again, now joined to the one
        // after it.
        if (done.segments.empty() && ahead.empty()) return error(kTooShort);
        if (!done.segments.empty()) {
          ahead.push_back(done.segments.back());
          done.segments.pop_back();
          done.cuts.pop_back();
        }
        break;
    }
  }
  return done;
}

namespace {

// A video is kept from the first picture that decodes at the earliest: the parts of `parts`
// that start before it start there, and are dropped where that leaves them too short (the
// stream's packets before it may be marked as key frames, which a part's start was moved back
// to). What they start from, when so.
std::optional<double> from_first_picture(const MediaInfo& info, std::vector<TimeRange>& parts,
                                         bool sound_only) {
  if (sound_only || parts.empty() || real_video_stream(info) == nullptr || !info.whole_from ||
      parts.front().start >= *info.whole_from - kSameInstant) {
    return std::nullopt;
  }
  for (auto& p : parts)
    p.start = std::max(p.start, *info.whole_from);
  std::erase_if(parts, [](const TimeRange& p) { return !(p.end - p.start >= kShortestPart); });
  return info.whole_from;
}

bool whole_file(const std::vector<TimeRange>& parts, double duration) {
  return parts.size() == 1 && parts[0].start <= kSameInstant &&
         parts[0].end >= duration - kSameInstant;
}

// The windows in which the key frames of `parts` are looked for, one for each part that does
// not start the file, in their order; with `b_frames` they reach past the part's end far enough
// for where it can end (plan_video_cuts).
std::vector<TimeRange> key_frame_windows(const std::vector<TimeRange>& parts, double duration,
                                         bool b_frames) {
  const double past_end = b_frames ? kEndReach : 0;
  std::vector<TimeRange> windows;
  for (const auto& p : parts) {
    if (p.start <= kSameInstant) continue;
    windows.push_back({std::max(p.start - kKeyFrameReach, 0.0),
                       std::min({p.start + kKeyFrameReach, p.end + past_end, duration})});
  }
  return windows;
}

}  // namespace

std::vector<TimeRange> first_windows(const MediaInfo& info, const std::vector<EditOp>& ops,
                                     bool sound_only) {
  const StreamInfo* video = real_video_stream(info);
  if (sound_only || video == nullptr || clock_jump_refusal(info)) return {};
  std::vector<TimeRange> parts = kept_parts(ops, info.duration);
  from_first_picture(info, parts, sound_only);
  if (parts.empty() || whole_file(parts, info.duration)) return {};
  auto windows = key_frame_windows(parts, info.duration, video->has_b_frames);
  // Where a window leaves a part without a key frame the plan lists the whole file next
  // (key_frame_starts); where the windows hold all of it, its listing is read with theirs.
  std::vector<TimeRange> sorted = windows;
  std::sort(sorted.begin(), sorted.end(),
            [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
  double held = 0;
  for (const auto& w : sorted) {
    if (w.start > held) break;
    held = std::max(held, w.end);
  }
  if (!sorted.empty() && held >= info.duration) windows.push_back({0, info.duration});
  return windows;
}

namespace {

// The parts to keep, and where a video kept from the file's start is kept from the first picture
// that decodes (from_first_picture), that picture's time.
struct PartsToKeep {
  std::vector<TimeRange> parts;
  std::optional<double> whole_from;
};

Result<PartsToKeep> parts_to_keep(const MediaInfo& info, const std::vector<EditOp>& ops,
                                  bool sound_only) {
  PartsToKeep keep{kept_parts(ops, info.duration), std::nullopt};
  if (keep.parts.empty()) return error("Nothing would be left: every part is marked for removal.");
  keep.whole_from = from_first_picture(info, keep.parts, sound_only);
  if (keep.whole_from && keep.parts.empty()) return error(kTooShort);
  return keep;
}

// The parts' starts moved to key frames, the key frames they were moved to, sorted, and the
// packets listed to find them.
struct KeyFrameStarts {
  std::vector<PlanSegment> segments;
  std::vector<double> key_frames;
  std::vector<ListedWindow> listed;
};

// The starts found in the windows around the parts' starts (key_frame_windows).
Result<KeyFrameStarts> starts_in_windows(const std::vector<TimeRange>& parts, double duration,
                                         bool b_frames, const PacketSource& packets) {
  KeyFrameStarts starts;
  for (const auto& [from, to] : key_frame_windows(parts, duration, b_frames)) {
    ListedWindow w{from, to, {}};
    ZUVAN_TAKE(window, packets(w.from, w.to));
    for (const auto& packet : window) {
      if (packet.key) starts.key_frames.push_back(packet.pts);
    }
    w.packets = std::move(window);
    starts.listed.push_back(std::move(w));
  }
  sort_key_frames(starts.key_frames);
  starts.segments = snap_to_key_frames(parts, starts.key_frames);
  return starts;
}

// The starts found in the whole file's listing.
Result<KeyFrameStarts> starts_in_whole_file(const std::vector<TimeRange>& parts, double duration,
                                            const PacketSource& packets) {
  ZUVAN_TAKE(everything, packets(0, duration));
  KeyFrameStarts starts;
  starts.key_frames = key_frames_of(everything.span());
  starts.segments = snap_to_key_frames(parts, starts.key_frames);
  starts.listed = {{0, duration, std::move(everything)}};
  return starts;
}

// The starts found in the windows around them, or in the whole file where a window leaves a
// part without a usable key frame.
Result<KeyFrameStarts> key_frame_starts(const std::vector<TimeRange>& parts, double duration,
                                        bool b_frames, const PacketSource& packets) {
  ZUVAN_TAKE(starts, starts_in_windows(parts, duration, b_frames, packets));
  if (starts.segments.size() < parts.size()) return starts_in_whole_file(parts, duration, packets);
  return starts;
}

// What a plan of a video leaves out of the parts asked for: the parts that no key frame can
// start (each one before it lies in the part before, as in a video that refreshes its pictures
// gradually and has no key frame after its first), and the stretches, as they were moved to key
// frames, that its joins left out or started at a later key frame; with their seconds.
struct LeftOut {
  std::size_t unstartable = 0;
  double unstartable_seconds = 0;
  std::size_t unjoined = 0;
  double unjoined_seconds = 0;
};

// What is left out of `parts` where their starts moved to key frames are `snapped` and the
// segments that the joins kept of those are `joined`.
LeftOut left_out_of(const std::vector<TimeRange>& parts, const std::vector<PlanSegment>& snapped,
                    const std::vector<PlanSegment>& joined) {
  LeftOut out;
  for (const auto& p : parts) {
    if (std::none_of(snapped.begin(), snapped.end(),
                     [&](const PlanSegment& s) { return s.wanted == p.start; })) {
      ++out.unstartable;
      out.unstartable_seconds += p.end - p.start;
    }
  }
  out.unjoined_seconds = std::max(total_length(snapped) - total_length(joined), 0.0);
  std::vector<double> kept_starts;
  for (const auto& kept : joined)
    kept_starts.push_back(kept.start);
  std::sort(kept_starts.begin(), kept_starts.end());
  for (const auto& s : snapped) {
    if (!std::binary_search(kept_starts.begin(), kept_starts.end(), s.start)) ++out.unjoined;
  }
  return out;
}

// The segments of a video: each part's start moved to a key frame; each end of a video stored
// out of order moved to where the copy can stop and the join after it decodes right
// (plan_video_cuts), and each end of another video onto a whole picture
// (end_on_whole_pictures). What that leaves out is counted.
Result<LeftOut> place_video_segments(EditPlan& plan, const std::vector<TimeRange>& parts,
                                     const StreamInfo& video, SegmentJoin join,
                                     const PacketSource& packets) {
  ZUVAN_TAKE(starts, key_frame_starts(parts, plan.duration, video.has_b_frames, packets));
  if (starts.segments.empty()) return error(kTooShort);
  plan.key_frames = std::move(starts.key_frames);
  LeftOut left_out;
  if (video.has_b_frames) {
    ZUVAN_TAKE(cut, plan_video_cuts(starts.segments, plan.duration, starts.listed, packets, join));
    plan.segments = std::move(cut.segments);
    plan.cuts = std::move(cut.cuts);
    left_out = left_out_of(parts, starts.segments, plan.segments);
  } else {
    // Its joins keep every stretch where it starts.
    left_out = left_out_of(parts, starts.segments, starts.segments);
    plan.segments = std::move(starts.segments);
    ZUVAN_CHECK(end_on_whole_pictures(plan.segments, plan.duration, starts.listed, packets));
  }
  plan.left_out = left_out.unstartable + left_out.unjoined;
  return left_out;
}

// The segments to copy, and what they leave out: the whole file as one where the one part kept
// covers it; the parts as they are where no video is copied; else the video's.
Result<LeftOut> place_segments(EditPlan& plan, const MediaInfo& info,
                               const std::vector<TimeRange>& parts, bool sound_only,
                               const PacketSource& packets) {
  const StreamInfo* video = real_video_stream(info);
  if (whole_file(parts, plan.duration)) {
    plan.segments = {{0, plan.duration, 0}};
    plan.whole = true;
    return LeftOut{};
  }
  if (sound_only || video == nullptr) {
    for (const auto& p : parts)
      plan.segments.push_back({p.start, p.end, p.start});
    return LeftOut{};
  }
  // A save's pieces are cut into the source's kind of piece file.
  const SegmentJoin join = piece_container(info).family == ContainerFamily::Mp4
                               ? SegmentJoin::DropsEmptyTracks
                               : SegmentJoin::KeepsEmptyTracks;
  return place_video_segments(plan, parts, *video, join, packets);
}

// A copy of the video's start would show the pictures the file hides there: refused.
Status check_hidden_start(const MediaInfo& info, const EditPlan& plan, bool sound_only) {
  const auto refusal = late_hidden_video_refusal(info);
  if (refusal && real_video_stream(info) != nullptr && !sound_only &&
      plan.segments.front().start <= kSameInstant) {
    return error(*refusal);
  }
  return {};
}

// A mute that lands in the result re-encodes the sound as AAC: a save of the sound alone (its
// first track) into an M4A file, a video's every sound track in its own file. The note of that,
// where a sound track is not AAC already.
std::optional<std::string> mute_note(const MediaInfo& info, const EditPlan& plan, bool sound_only) {
  if (map_mutes_to_output(plan.mutes, plan.segments, {}).empty()) return std::nullopt;
  const auto is_sound = [](const StreamInfo& s) {
    return s.kind == StreamKind::Audio && !s.attached_pic;
  };
  if (sound_only) {
    const auto sound = std::find_if(info.streams.begin(), info.streams.end(), is_sound);
    if (sound == info.streams.end() || sound->codec == "aac") return std::nullopt;
    return "Muting re-encodes the sound as AAC, so the result is an M4A file.";
  }
  if (std::none_of(info.streams.begin(), info.streams.end(),
                   [&](const StreamInfo& s) { return is_sound(s) && s.codec != "aac"; })) {
    return std::nullopt;
  }
  return "Muting re-encodes the sound as AAC.";
}

// The notes of a plan that cuts the file: its sound cut in whole packets, its chapters not
// kept, and the starts moved to key frames.
void add_cut_notes(const MediaInfo& info, const EditPlan& plan, std::vector<std::string>& notes) {
  add_packet_cut_notes(info, notes);
  // A save of the whole file copies its chapters; a cut has none of its own to give them.
  if (info.chapters > 0) notes.push_back("This file's chapters aren't kept when it is cut.");
  const auto moved = moved_start_notes(plan);
  notes.insert(notes.end(), moved.begin(), moved.end());
}

// What the user should know of the plan before saving it: the data that ends early (`found`),
// the tracks a save leaves out, the start cut off before the first picture that decodes
// (`whole_from`), the video that its key frames and joins leave out, the sound that mutes
// re-encode, what a cut makes of the file, and the damage the kept parts hold (`found`).
std::vector<std::string> plan_notes(const MediaInfo& info, const EditPlan& plan, bool sound_only,
                                    std::optional<double> whole_from, const LeftOut& left_out,
                                    const SourceFindings& found) {
  std::vector<std::string> notes;
  if (found.stated_length) notes.push_back(early_end_note(info.duration, *found.stated_length));
  const auto tracks = left_out_notes(info.streams, sound_only);
  notes.insert(notes.end(), tracks.begin(), tracks.end());
  if (whole_from) notes.push_back(cut_off_start_note(*whole_from));
  if (left_out.unstartable > 0) notes.push_back(unstartable_note(left_out.unstartable_seconds));
  if (left_out.unjoined > 0) notes.push_back(left_out_note(left_out.unjoined_seconds));
  if (auto note = mute_note(info, plan, sound_only)) notes.push_back(std::move(*note));
  if (!plan.whole) add_cut_notes(info, plan, notes);
  const auto damaged = damaged_source_notes(found.damaged, plan.segments, sound_only);
  notes.insert(notes.end(), damaged.begin(), damaged.end());
  return notes;
}

}  // namespace

Result<EditPlan> plan_cuts(const MediaInfo& info, const std::vector<EditOp>& ops, bool sound_only,
                           const PacketSource& packets, const SourceFindings& found) {
  if (auto refusal = clock_jump_refusal(info)) return error(std::move(*refusal));
  ZUVAN_TAKE(keep, parts_to_keep(info, ops, sound_only));
  EditPlan plan;
  plan.duration = info.duration;
  ZUVAN_TAKE(left_out, place_segments(plan, info, keep.parts, sound_only, packets));
  ZUVAN_CHECK(check_hidden_start(info, plan, sound_only));
  plan.mutes = muted_parts(ops, info.duration);
  plan.output_duration = total_length(plan.segments);
  plan.notes = plan_notes(info, plan, sound_only, keep.whole_from, left_out, found);
  return plan;
}

void add_packet_cut_notes(const MediaInfo& info, std::vector<std::string>& notes) {
  for (const auto& s : info.streams) {
    if (s.kind != StreamKind::Audio || s.attached_pic) continue;
    if (auto note = packet_cut_note(s.codec);
        note && std::find(notes.begin(), notes.end(), *note) == notes.end()) {
      notes.push_back(std::move(*note));
    }
  }
}

std::optional<std::string> packet_cut_note(std::string_view codec) {
  struct Off {
    std::string_view codec;
    std::string_view name;
    std::string_view most;  // milliseconds
  };
  constexpr Off kOff[] = {{"opus", "Opus", "20"}, {"mp3", "MP3", "90"}, {"vorbis", "Vorbis", "40"}};
  for (const auto& off : kOff) {
    if (off.codec != codec) continue;
    return std::string(off.name) +
           " sound is copied in whole packets, so the sound of each kept part may be cut up to "
           "about " +
           std::string(off.most) + " ms off.";
  }
  return std::nullopt;
}

std::optional<std::string> late_hidden_video_refusal(const MediaInfo& info) {
  if (!info.late_hidden_video) return std::nullopt;
  return join_file_name(info.path) +
         " starts its picture late and hides pictures before it, which a save can't keep "
         "exactly.";
}

std::optional<std::string> clock_jump_refusal(const MediaInfo& info) {
  // Half of the period of a 33-bit clock of 90 kHz.
  constexpr double kHalfClock = 8589934592.0 / 90000 / 2;
  if (!format_traits(info.format).clock_of_33_bits || !(info.duration > kHalfClock)) {
    return std::nullopt;
  }
  return join_file_name(info.path) +
         "'s clock jumps back part-way through (as where recordings were put one after "
         "another), so its times can't be followed for editing.";
}

std::string cut_off_start_note(double key) {
  return "This recording begins part-way through the video's pictures, which can't be shown "
         "until its first key frame, so the first " +
         numbers::fixed_decimals(std::max(key, 0.1), 1) + " seconds were left out.";
}

namespace {

// A move of a segment's start by less than this is not worth a note.
constexpr double kMovedStartNoted = 0.05;
constexpr double kLongFormFrom = 3600;

// `x` to one decimal, halves rounded up.
std::string one_decimal(double x) {
  return numbers::fixed_decimals(numbers::round_half_away(x * 10) / 10, 1);
}

std::string two_digits(std::int64_t value) {
  return (value < 10 ? "0" : "") + numbers::integer(value);
}

}  // namespace

std::string edit_time_text(double seconds, bool long_form) {
  const auto tenths =
      std::isfinite(seconds) && seconds > 0
          ? numbers::saturating_cast<std::int64_t>(numbers::round_half_away(seconds * 10))
          : std::int64_t{0};
  const std::int64_t whole = tenths / 10;
  const std::int64_t hours = whole / 3600;
  const std::string minutes_seconds = two_digits(whole % 60) + "." + numbers::integer(tenths % 10);
  if (hours > 0 || long_form) {
    return numbers::integer(hours) + ":" + two_digits(whole % 3600 / 60) + ":" + minutes_seconds;
  }
  return numbers::integer(whole / 60) + ":" + minutes_seconds;
}

std::vector<std::string> moved_start_notes(const EditPlan& plan) {
  const bool long_form = plan.duration >= kLongFormFrom;
  std::vector<std::string> notes;
  for (const auto& s : plan.segments) {
    const double moved = s.start - s.wanted;
    if (!(std::fabs(moved) >= kMovedStartNoted)) continue;
    notes.push_back("The part from " + edit_time_text(s.wanted, long_form) + " starts at " +
                    edit_time_text(s.start, long_form) + ": " + one_decimal(std::fabs(moved)) +
                    " s more is " + (moved > 0 ? "removed" : "kept") + " (the nearest key frame).");
  }
  return notes;
}

namespace {

// The end of the notes of what a plan leaves out: how many seconds.
std::string seconds_left_out(double seconds) {
  return ", so " + numbers::fixed_decimals(std::max(seconds, 0.1), 1) +
         " seconds of it were left out (the plan's parts show what is kept).";
}

}  // namespace

std::string unstartable_note(double seconds) {
  return "Some of the video kept has no key frame of its own to start from without "
         "re-encoding" +
         seconds_left_out(seconds);
}

std::string left_out_note(double seconds) {
  return "Some of the video kept next to a cut couldn't be joined without re-encoding" +
         seconds_left_out(seconds);
}

std::vector<std::string> result_notes(const EditPlan& plan, std::vector<std::string> own) {
  std::vector<std::string> notes = plan.notes;
  notes.insert(notes.end(), std::make_move_iterator(own.begin()),
               std::make_move_iterator(own.end()));
  return notes;
}

std::string raw_change_error() {
  return "Raw video streams can only be converted to MP4 (no cuts or other changes).";
}

namespace {

using json::field;

constexpr json::RecordShape<PlanSegment, 3> kSegmentShape{"struct PlanSegment",
                                                          {{
                                                              field<&PlanSegment::start>("start"),
                                                              field<&PlanSegment::end>("end"),
                                                              field<&PlanSegment::wanted>("wanted"),
                                                          }}};

// Written as [start, end].
constexpr json::RecordShape<TimeRange, 2> kRangeShape{"struct TimeRange",
                                                      {{
                                                          field<&TimeRange::start>("start"),
                                                          field<&TimeRange::end>("end"),
                                                      }}};

// The key frames stay with the native side.
constexpr json::RecordShape<EditPlan, 6> kPlanShape{
    "struct EditPlan",
    {{
        json::list_field<&EditPlan::segments, kSegmentShape>("segments"),
        json::list_field<&EditPlan::mutes, kRangeShape, json::Layout::Array>("mutes"),
        field<&EditPlan::duration>("duration"),
        field<&EditPlan::output_duration>("outputDuration"),
        field<&EditPlan::whole>("whole"),
        json::custom_field<&EditPlan::notes, nullptr, json::write_texts>("notes"),
    }}};

}  // namespace

void write_edit_plan(json::Writer& out, const EditPlan& plan) {
  json::write_record(out, plan, kPlanShape);
}

std::vector<json::RecordKeys> edit_plan_record_keys() {
  return {json::keys_of(kPlanShape), json::keys_of(kSegmentShape)};
}

}  // namespace zuvan
