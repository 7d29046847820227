#include "editor/model/video_cuts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "editor/model/edit_times.h"

namespace zuvan {

std::size_t leading_packets(std::span<const VideoPacket> packets, double start) {
  const auto key = std::find_if(packets.begin(), packets.end(), [&](const VideoPacket& p) {
    return p.key && p.pts >= start - kSameInstant && p.pts <= start + kSameInstant;
  });
  if (key == packets.end()) return 0;
  std::size_t leading = 0;
  for (auto p = key + 1; p != packets.end() && p->pts < start - kSameInstant; ++p)
    ++leading;
  return leading;
}

namespace {

// `value` modulo `cycle`, taken within (-cycle / 2, cycle / 2]: how far one order count lies
// after another when only their lowest bits are known, as a decoder reckons it.
std::int64_t order_step(std::int64_t value, std::uint32_t cycle) {
  const std::int64_t c = cycle;
  const std::int64_t m = ((value % c) + c) % c;
  return m > c / 2 ? m - c : m;
}

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

}  // namespace

CleanEnds::CleanEnds(std::span<const VideoPacket> packets)
    : packets_(packets),
      later_(packets.size() + 1, std::numeric_limits<double>::infinity()),
      shown_(packets.size()),
      shown_last_(packets.size()),
      reference_(packets.size(), kNone) {
  // The earliest picture from each packet on (one more entry for none).
  for (std::size_t i = packets.size(); i-- > 0;)
    later_[i] = std::min(later_[i + 1], packets[i].pts);
  double shown = -std::numeric_limits<double>::infinity();
  std::size_t shown_last = 0;
  std::size_t reference = kNone;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    shown = std::max(shown, packets[i].pts);
    shown_[i] = shown;
    if (packets[i].pts > packets[shown_last].pts) shown_last = i;
    shown_last_[i] = shown_last;
    const auto& order = packets[i].order;
    if (order && order->reference) reference = i;
    reference_[i] = reference;
    if (shown < later_[i + 1]) clean_.push_back(i);
    if (!order && unordered_ == kNone) unordered_ = i;
    if (order && packets.front().order && order->poc_cycle != packets.front().order->poc_cycle &&
        other_cycle_ == kNone) {
      other_cycle_ = i;
    }
    if (packets[i].counted) counted_ = true;
  }
  step_ = decoding_step(packets);
}

// The last packet of the longest clean run for `end` (see clean_end), which some packet
// follows; none when there is no such run. The run stops before the first packet whose
// picture, or one before it, shows at `end` or later.
std::optional<std::size_t> CleanEnds::clean_run(double end) const {
  const std::size_t stop = static_cast<std::size_t>(
      std::lower_bound(shown_.begin(), shown_.end(), end - kSameInstant) - shown_.begin());
  const auto past = std::lower_bound(clean_.begin(), clean_.end(), stop);
  if (past == clean_.begin()) return std::nullopt;
  const std::size_t last = *(past - 1);
  if (last + 1 >= packets_.size()) return std::nullopt;
  return last;
}

CleanEnd CleanEnds::end_after(std::size_t last, double end) const {
  const VideoPacket& before = packets_[last];
  const VideoPacket& after = packets_[last + 1];
  CleanEnd clean{std::min(end, later_[last + 1]), std::nullopt, later_[last + 1]};
  // A quarter of the way from the last packet kept to the next: the tools' decoding times of
  // a stream that stores none of its own (MPEG-TS) can run up to half a picture early, and a
  // picture too few is better than one of the stretch that follows.
  if (before.dts && after.dts && *before.dts < *after.dts)
    clean.video_until = *before.dts + (*after.dts - *before.dts) / 4;
  return clean;
}

// Whether the pictures of a key frame that is no IDR, `next`, follow the packets [0, last] in
// the order they are shown: a decoder that goes on from the last of those packets counts the
// key frame's order from their last reference picture, and the count must come after every
// picture of the run (else the key frame's pictures show before them or are dropped).
bool CleanEnds::order_rises(std::size_t last, const SliceOrder& next) const {
  if (unordered_ <= last || other_cycle_ <= last) return false;
  if (packets_.front().order->poc_cycle != next.poc_cycle) return false;
  if (reference_[last] == kNone) return false;
  const SliceOrder& reference = *packets_[reference_[last]].order;
  const auto after_reference = [&](const SliceOrder& o) {
    return order_step(std::int64_t{o.poc_lsb} - reference.poc_lsb, next.poc_cycle);
  };
  const std::int64_t next_after = after_reference(next);
  if (next_after <= after_reference(*packets_[shown_last_[last]].order)) return false;
  // The key frame's frame_num may not follow the run's last picture's: the decoder fills the
  // gap with copies of the run's last reference picture, counted 2, 4, ... after it in the
  // order shown. Counted after the key frame they would stand before it where the pictures
  // after it look for it, and those would be decoded from the copies.
  const std::uint32_t cycle = next.frame_num_cycle;
  const std::uint32_t prev = packets_[last].order->frame_num;
  if (cycle > 0 && next.frame_num != prev && next.frame_num != (prev + 1) % cycle) {
    const std::int64_t gap = (std::int64_t{next.frame_num} + cycle - prev - 1) % cycle;
    if (next_after <= 2 * gap) return false;
  }
  return true;
}

std::optional<CleanEnd> CleanEnds::clean_end(double end) const {
  const auto last = clean_run(end);
  if (!last) return std::nullopt;
  return end_after(*last, end);
}

std::optional<CleanEnd> CleanEnds::ordered_end(double end, const SliceOrder& next) const {
  for (double before = end; const auto last = clean_run(before);) {
    if (order_rises(*last, next)) return end_after(*last, before);
    // The next candidate leaves out the run's last picture shown.
    before = shown_[*last];
  }
  return std::nullopt;
}

std::optional<std::size_t> CleanEnds::packets_before(double key_pts, double end,
                                                     std::size_t leading) const {
  if (step_ <= 0 || end <= key_pts) return std::nullopt;
  return leading + static_cast<std::size_t>(std::llround((end - key_pts) / step_));
}

bool counts_on_across_join(const SliceOrder& next) {
  return !next.idr && next.frame_num_cycle != 0;
}

}  // namespace zuvan
