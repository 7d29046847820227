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
#include "editor/model/stream_args.h"
#include "editor/model/track_selection.h"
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
      // Each window counts from its first key frame at the start, as leading_packets does.
      if (!at_start(e)) continue;
      const bool first_in_window =
          std::none_of(candidates.begin(), candidates.end(), [&](const Entry& other) {
            return at_start(other) && other.window == e.window && other.index < e.index;
          });
      if (!first_in_window) continue;
      const auto& packets = listed_[e.window].packets;
      std::size_t count = 0;
      for (std::size_t i = e.index + 1; i < packets.size() && packets[i].pts < start - kSameInstant;
           ++i)
        ++count;
      most = std::max(most, count);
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
  void take(std::vector<VideoPacket> packets) {
    own_packets_ = std::move(packets);
    ends_ = &own_.emplace(own_packets_);
  }
  const CleanEnds& ends() const { return *ends_; }

 private:
  std::vector<VideoPacket> own_packets_;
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
    std::vector<VideoPacket> own;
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

}  // namespace

Result<std::vector<VideoCut>> plan_video_cuts(std::vector<PlanSegment>& segments, double duration,
                                              const std::vector<ListedWindow>& listed,
                                              const PacketSource& packets, bool joined) {
  const ListedKeys keys(listed);
  // The clean ends of the window that held the last end: the next end is mostly in it too.
  std::optional<CleanEnds> window_ends;
  auto window_of_ends = listed.end();
  std::vector<VideoCut> cuts;
  // Each segment in turn; a segment whose join fails is looked at again once what follows it
  // changed (the next one's start, or the next one left out).
  std::size_t n = 0;
  while (n < segments.size()) {
    auto& segment = segments[n];
    VideoCut cut;
    cut.leading = keys.leading(segment.start);
    std::optional<VideoPacket> key;
    if (const VideoPacket* listed_at = keys.at(segment.start)) key = *listed_at;
    if (segment.end < duration - kSameInstant) {
      // A window that begins before the end and reaches past it holds what is needed.
      const double from = std::max(segment.end - kEndReach, 0.0);
      const double to = std::min(segment.end + kEndReach, duration);
      const auto holding = std::find_if(listed.begin(), listed.end(), [&](const ListedWindow& w) {
        return w.from < segment.end - kSameInstant && w.to >= to;
      });
      PacketsAround around;
      if (holding != listed.end()) {
        if (holding != window_of_ends) {
          window_ends.emplace(holding->packets);
          window_of_ends = holding;
        }
        around.use(*window_ends);
      } else {
        ZUVAN_TAKE(asked, packets(from, to));
        around.take(std::move(asked));
      }
      // A join onto an H.264 key frame that is no IDR goes on counting the picture order.
      const auto next =
          joined && n + 1 < segments.size() ? keys.open_order(segments[n + 1].start) : std::nullopt;
      std::optional<CleanEnd> clean;
      if (next) {
        ZUVAN_TAKE(ordered, end_before_open_key(segment, *next, from, to, around, packets));
        if (!ordered) {
          // Either the stretch after it starts at a later key frame of its own, and this one is
          // looked at again; or this stretch is left out, and the one before it is looked at
          // again, now joined to the one after it.
          if (const auto later = later_join(keys, segment, segments[n + 1], around.ends())) {
            segments[n + 1].start = *later;
            continue;
          }
          segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(n));
          if (segments.empty()) return error(kTooShort);
          if (n > 0) {
            --n;
            cuts.pop_back();
          }
          continue;
        }
        clean = ordered;
      } else {
        clean = around.ends().clean_end(segment.end);
      }
      if (clean && clean->end - segment.start >= kShortestPart) {
        segment.end = clean->end;
        cut.video_until = clean->video_until;
        // The last picture kept shows whole (one cut short reads as a change of frame rate):
        // the stretch goes on to where it stops showing, unless the next one starts before.
        const double limit = n + 1 < segments.size() ? segments[n + 1].start : duration;
        if (clean->shown_until > segment.end + kSameInstant &&
            clean->shown_until <= limit + kSameInstant) {
          segment.end = clean->shown_until;
        }
      }
      // A stream without presentation times is held to the stretch by its packets, counted from
      // the key frame it starts at: the file's first packet for a stretch from its start.
      if (around.ends().counted() && !key && segment.start <= kSameInstant) {
        ZUVAN_TAKE(first, packets(0, std::min(kEndReach, duration)));
        if (!first.empty() && first.front().key) key = first.front();
      }
      if (key && key->counted && key->dts && cut.video_until) {
        cut.packets = around.ends().packets_before(key->pts, segment.end, cut.leading);
      }
    }
    cut.counted = key.has_value() && key->counted && key->dts.has_value();
    if (cut.counted) cut.key_dts = key->dts;
    cuts.push_back(cut);
    ++n;
  }
  return cuts;
}

namespace {

// A video kept from the file's start is kept from the first picture that decodes: the first
// of `parts` starts there, and is dropped when that leaves it too short. What it starts from,
// when so.
std::optional<double> from_first_picture(const MediaInfo& info, std::vector<TimeRange>& parts,
                                         bool sound_only) {
  if (sound_only || parts.empty() || parts.front().start > kSameInstant ||
      real_video_stream(info) == nullptr || !info.whole_from) {
    return std::nullopt;
  }
  parts.front().start = *info.whole_from;
  if (!(parts.front().end - parts.front().start >= kShortestPart)) parts.erase(parts.begin());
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
  return key_frame_windows(parts, info.duration, video->has_b_frames);
}

Result<EditPlan> plan_cuts(const MediaInfo& info, const std::vector<EditOp>& ops, bool sound_only,
                           const PacketSource& packets) {
  if (auto refusal = clock_jump_refusal(info)) return error(std::move(*refusal));
  const double d = info.duration;
  EditPlan plan;
  plan.duration = d;
  std::vector<TimeRange> parts = kept_parts(ops, d);
  if (parts.empty()) return error("Nothing would be left: every part is marked for removal.");
  const auto whole_from = from_first_picture(info, parts, sound_only);
  if (whole_from && parts.empty()) return error(kTooShort);

  const StreamInfo* video = real_video_stream(info);
  // The parts that no key frame can start, and their seconds: of what the plan leaves out,
  // what its key frames leave out rather than its joins.
  std::size_t unstartable = 0;
  double unstartable_seconds = 0;
  if (whole_file(parts, d)) {
    plan.segments = {{0, d, 0}};
    plan.whole = true;
  } else if (sound_only || video == nullptr) {
    for (const auto& p : parts)
      plan.segments.push_back({p.start, p.end, p.start});
  } else {
    std::vector<ListedWindow> listed;
    for (const auto& [from, to] : key_frame_windows(parts, d, video->has_b_frames)) {
      ListedWindow w{from, to, {}};
      ZUVAN_TAKE(window, packets(w.from, w.to));
      for (const auto& packet : window) {
        if (packet.key) plan.key_frames.push_back(packet.pts);
      }
      w.packets = std::move(window);
      listed.push_back(std::move(w));
    }
    sort_key_frames(plan.key_frames);
    plan.segments = snap_to_key_frames(parts, plan.key_frames);
    if (plan.segments.size() < parts.size()) {
      ZUVAN_TAKE(everything, packets(0, d));
      plan.key_frames = key_frames_of(everything);
      plan.segments = snap_to_key_frames(parts, plan.key_frames);
      listed = {{0, d, std::move(everything)}};
    }
    if (plan.segments.empty()) {
      return error(kTooShort);
    }
    // A part that no key frame can start (each one before it lies in the part before, as in a
    // video that refreshes its pictures gradually and has no key frame after its first) is
    // left out.
    for (const auto& p : parts) {
      if (std::none_of(plan.segments.begin(), plan.segments.end(),
                       [&](const PlanSegment& s) { return s.wanted == p.start; })) {
        ++unstartable;
        unstartable_seconds += p.end - p.start;
      }
    }
    plan.left_out = unstartable;
    plan.left_out_seconds = unstartable_seconds;
    if (video->has_b_frames) {
      const std::vector<PlanSegment> snapped = plan.segments;
      ZUVAN_TAKE(cuts, plan_video_cuts(plan.segments, d, listed, packets, true));
      plan.cuts = std::move(cuts);
      // Stretches left out, or started at a later key frame, where they could not be joined.
      plan.left_out_seconds += std::max(total_length(snapped) - total_length(plan.segments), 0.0);
      std::vector<double> kept_starts;
      for (const auto& kept : plan.segments)
        kept_starts.push_back(kept.start);
      std::sort(kept_starts.begin(), kept_starts.end());
      for (const auto& s : snapped) {
        if (!std::binary_search(kept_starts.begin(), kept_starts.end(), s.start)) ++plan.left_out;
      }
    } else {
      ZUVAN_CHECK(end_on_whole_pictures(plan.segments, d, listed, packets));
    }
  }
  // A copy of the video's start would show the pictures the file hides there.
  if (const auto refusal = late_hidden_video_refusal(info);
      refusal && video != nullptr && !sound_only && plan.segments.front().start <= kSameInstant) {
    return error(*refusal);
  }
  plan.mutes = muted_parts(ops, d);
  plan.output_duration = total_length(plan.segments);
  plan.notes = left_out_notes(info.streams, sound_only);
  if (whole_from) plan.notes.push_back(cut_off_start_note(*whole_from));
  if (unstartable > 0) plan.notes.push_back(unstartable_note(unstartable_seconds));
  if (plan.left_out > unstartable) {
    plan.notes.push_back(left_out_note(plan.left_out_seconds - unstartable_seconds));
  }
  // A mute that lands in the result re-encodes the sound as AAC: a save of the sound alone (its
  // first track) into an M4A file, a video's every sound track in its own file.
  if (!map_mutes_to_output(plan.mutes, plan.segments, {}).empty()) {
    const auto other_than_aac = [](const StreamInfo& s) {
      return s.kind == StreamKind::Audio && !s.attached_pic && s.codec != "aac";
    };
    const auto sound = std::find_if(info.streams.begin(), info.streams.end(), [](const auto& s) {
      return s.kind == StreamKind::Audio && !s.attached_pic;
    });
    if (sound_only && sound != info.streams.end() && sound->codec != "aac") {
      plan.notes.push_back("Muting re-encodes the sound as AAC, so the result is an M4A file.");
    } else if (!sound_only &&
               std::any_of(info.streams.begin(), info.streams.end(), other_than_aac)) {
      plan.notes.push_back("Muting re-encodes the sound as AAC.");
    }
  }
  if (!plan.whole) {
    add_packet_cut_notes(info, plan.notes);
    // A save of the whole file copies its chapters; a cut has none of its own to give them.
    if (info.chapters > 0) plan.notes.push_back("This file's chapters aren't kept when it is cut.");
    const auto moved = moved_start_notes(plan);
    plan.notes.insert(plan.notes.end(), moved.begin(), moved.end());
  }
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
