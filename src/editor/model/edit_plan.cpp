#include "editor/model/edit_plan.h"

#include <algorithm>
#include <cmath>

#include "core/json_record.h"
#include "editor/model/join_check.h"
#include "editor/model/key_frames.h"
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

// Takes [lo, hi] out of every part.
std::vector<TimeRange> cut_out(const std::vector<TimeRange>& parts, TimeRange removed) {
  std::vector<TimeRange> out;
  for (const auto& part : parts) {
    if (part.start >= removed.end || removed.start >= part.end) {
      out.push_back(part);
      continue;
    }
    if (removed.start > part.start) out.push_back({part.start, removed.start});
    if (part.end > removed.end) out.push_back({removed.end, part.end});
  }
  return out;
}

std::optional<double> last_at_most(const std::vector<double>& key_frames, double limit) {
  std::optional<double> found;
  for (double k : key_frames) {
    if (k <= limit) found = k;
  }
  return found;
}

// The start of a part after the first: forward to a key frame within it, else back to one
// after the previous segment's end.
std::optional<double> later_start(const std::vector<double>& key_frames, const TimeRange& part,
                                  double previous_end) {
  for (double k : key_frames) {
    if (part.start - kSameInstant <= k && k < part.end - kShortestPart) return k;
  }
  std::optional<double> back;
  for (double k : key_frames) {
    if (previous_end + kSameInstant < k && k < part.start) back = k;
  }
  return back;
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
  for (const auto& removed : ranges_of(ops, EditOpType::Remove, duration))
    parts = cut_out(parts, removed);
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

// The key frame's packet at `start` among the listed ones, if listed.
const VideoPacket* listed_key(const std::vector<ListedWindow>& listed, double start) {
  for (const auto& window : listed) {
    for (const auto& p : window.packets) {
      if (p.key && std::fabs(p.pts - start) <= kSameInstant) return &p;
    }
  }
  return nullptr;
}

// The listed key frames of `segment` after its start, ascending, that leave it 0.1 s or more.
std::vector<VideoPacket> later_keys(const std::vector<ListedWindow>& listed,
                                    const PlanSegment& segment) {
  std::vector<VideoPacket> keys;
  for (const auto& window : listed) {
    for (const auto& p : window.packets) {
      if (p.key && p.pts > segment.start + kSameInstant && p.pts < segment.end - kShortestPart &&
          std::none_of(keys.begin(), keys.end(), [&](const VideoPacket& k) {
            return std::fabs(k.pts - p.pts) <= kSameInstant;
          })) {
        keys.push_back(p);
      }
    }
  }
  std::sort(keys.begin(), keys.end(),
            [](const VideoPacket& a, const VideoPacket& b) { return a.pts < b.pts; });
  return keys;
}

// The picture order of the key frame at `start` where it is an H.264 or HEVC picture that is no
// IDR.
std::optional<SliceOrder> open_key_order(const std::vector<ListedWindow>& listed, double start) {
  const VideoPacket* key = listed_key(listed, start);
  if (key != nullptr && key->order && !key->order->idr) return key->order;
  return std::nullopt;
}

}  // namespace

Result<std::vector<VideoCut>> plan_video_cuts(std::vector<PlanSegment>& segments, double duration,
                                              const std::vector<ListedWindow>& listed,
                                              const PacketSource& packets, bool joined) {
  std::vector<VideoCut> cuts;
  for (std::size_t n = 0; n < segments.size(); ++n) {
    auto& segment = segments[n];
    VideoCut cut;
    for (const auto& window : listed)
      cut.leading = std::max(cut.leading, leading_packets(window.packets, segment.start));
    std::optional<VideoPacket> key;
    if (const VideoPacket* listed_at = listed_key(listed, segment.start)) key = *listed_at;
    if (segment.end < duration - kSameInstant) {
      // A window that begins before the end and reaches past it holds what is needed.
      const double from = std::max(segment.end - kEndReach, 0.0);
      const double to = std::min(segment.end + kEndReach, duration);
      const auto holding = std::find_if(listed.begin(), listed.end(), [&](const ListedWindow& w) {
        return w.from < segment.end - kSameInstant && w.to >= to;
      });
      std::vector<VideoPacket> around;
      if (holding != listed.end()) {
        around = holding->packets;
      } else {
        ZUVAN_TAKE(asked, packets(from, to));
        around = std::move(asked);
      }
      // A join onto an H.264 or HEVC key frame that is no IDR goes on counting the picture order.
      const auto next = joined && n + 1 < segments.size()
                            ? open_key_order(listed, segments[n + 1].start)
                            : std::nullopt;
      std::optional<CleanEnd> clean;
      if (next) {
        clean = ordered_end(around, segment.end, *next);
        if (!clean || clean->end - segment.start < kShortestPart) {
          // Looked for further back, as far as the stretch reaches.
          const double back = std::max(segment.end - kOrderedReach, segment.start);
          if (back < from) {
            ZUVAN_TAKE(further, packets(back, to));
            around = std::move(further);
            clean = ordered_end(around, segment.end, *next);
          }
        }
        if (!clean || clean->end - segment.start < kShortestPart) {
          // No end of the stretch lets the key frame after it decode right. Either the stretch
          // after it starts at a later key frame of its own that some end lets decode right,
          // or this stretch is left out (and the one before it joined to the one after it):
          // whichever leaves out less.
          const PlanSegment& after = segments[n + 1];
          std::optional<double> later;
          double least = segment.end - segment.start;  // what leaving this stretch out loses
          for (const VideoPacket& k : later_keys(listed, after)) {
            if (k.pts - after.start >= least) break;
            const auto fits = k.order && !k.order->idr ? ordered_end(around, segment.end, *k.order)
                                                       : clean_end(around, segment.end);
            if (!fits || fits->end - segment.start < kShortestPart) continue;
            const double lost = k.pts - after.start + segment.end - fits->end;
            if (lost < least) {
              least = lost;
              later = k.pts;
            }
          }
          if (later) {
            segments[n + 1].start = *later;
            --n;  // this stretch again, joined to the new start
            continue;
          }
          segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(n));
          if (segments.empty()) return error(kTooShort);
          cuts.clear();
          n = static_cast<std::size_t>(-1);
          continue;
        }
      } else {
        clean = clean_end(around, segment.end);
      }
      if (clean && clean->end - segment.start >= kShortestPart) {
        segment.end = clean->end;
        cut.video_until = clean->video_until;
      }
      // A stream without presentation times is held to the stretch by its packets, counted from
      // the key frame it starts at: the file's first packet for a stretch from its start.
      const bool counted =
          std::any_of(around.begin(), around.end(), [](const VideoPacket& p) { return p.counted; });
      if (counted && !key && segment.start <= kSameInstant) {
        ZUVAN_TAKE(first, packets(0, std::min(kEndReach, duration)));
        if (!first.empty() && first.front().key) key = first.front();
      }
      if (key && key->counted && key->dts && cut.video_until) {
        cut.packets = packets_before(around, key->pts, segment.end, cut.leading);
      }
    }
    cut.counted = key.has_value() && key->counted && key->dts.has_value();
    if (cut.counted) cut.key_dts = key->dts;
    cuts.push_back(cut);
  }
  return cuts;
}

Result<EditPlan> plan_cuts(const MediaInfo& info, const std::vector<EditOp>& ops, bool sound_only,
                           const PacketSource& packets) {
  const double d = info.duration;
  EditPlan plan;
  plan.duration = d;
  const std::vector<TimeRange> parts = kept_parts(ops, d);
  if (parts.empty()) return error("Nothing would be left: every part is marked for removal.");

  const StreamInfo* video = real_video_stream(info);
  if (parts.size() == 1 && parts[0].start <= kSameInstant && parts[0].end >= d - kSameInstant) {
    plan.segments = {{0, d, 0}};
    plan.whole = true;
  } else if (sound_only || video == nullptr) {
    for (const auto& p : parts)
      plan.segments.push_back({p.start, p.end, p.start});
  } else {
    const double past_end = video->has_b_frames ? kEndReach : 0;
    std::vector<ListedWindow> listed;
    std::vector<VideoPacket> all;
    for (const auto& p : parts) {
      if (p.start <= kSameInstant) continue;
      ListedWindow w{std::max(p.start - kKeyFrameReach, 0.0),
                     std::min({p.start + kKeyFrameReach, p.end + past_end, d}),
                     {}};
      ZUVAN_TAKE(window, packets(w.from, w.to));
      all.insert(all.end(), window.begin(), window.end());
      w.packets = std::move(window);
      listed.push_back(std::move(w));
    }
    plan.key_frames = key_frames_of(all);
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
        ++plan.left_out;
        plan.left_out_seconds += p.end - p.start;
      }
    }
    if (video->has_b_frames) {
      const std::vector<PlanSegment> snapped = plan.segments;
      ZUVAN_TAKE(cuts, plan_video_cuts(plan.segments, d, listed, packets, true));
      plan.cuts = std::move(cuts);
      // Stretches left out, or started at a later key frame, where they could not be joined.
      plan.left_out_seconds += std::max(total_length(snapped) - total_length(plan.segments), 0.0);
      for (const auto& s : snapped) {
        if (std::none_of(plan.segments.begin(), plan.segments.end(),
                         [&](const PlanSegment& kept) { return kept.start == s.start; })) {
          ++plan.left_out;
        }
      }
    }
  }
  // A copy of the video's start would show the pictures the file hides there.
  if (const auto refusal = late_hidden_video_refusal(info);
      refusal && video != nullptr && !sound_only && plan.segments.front().start <= kSameInstant) {
    return error(*refusal);
  }
  plan.mutes = muted_parts(ops, d);
  plan.output_duration = total_length(plan.segments);
  return plan;
}

std::optional<std::string> late_hidden_video_refusal(const MediaInfo& info) {
  if (!info.late_hidden_video) return std::nullopt;
  return join_file_name(info.path) +
         " starts its picture late and hides pictures before it, which a save can't keep "
         "exactly.";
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
constexpr json::RecordShape<EditPlan, 5> kPlanShape{
    "struct EditPlan",
    {{
        json::list_field<&EditPlan::segments, kSegmentShape>("segments"),
        json::list_field<&EditPlan::mutes, kRangeShape, json::Layout::Array>("mutes"),
        field<&EditPlan::duration>("duration"),
        field<&EditPlan::output_duration>("outputDuration"),
        field<&EditPlan::whole>("whole"),
    }}};

}  // namespace

void write_edit_plan(json::Writer& out, const EditPlan& plan) {
  json::write_record(out, plan, kPlanShape);
}

}  // namespace zuvan
