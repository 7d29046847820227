#include "editor/model/video_cuts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "editor/model/edit_times.h"

namespace zuvan {

std::size_t leading_packets(const std::vector<VideoPacket>& packets, double start) {
  const auto key = std::find_if(packets.begin(), packets.end(), [&](const VideoPacket& p) {
    return p.key && p.pts >= start - kSameInstant && p.pts <= start + kSameInstant;
  });
  if (key == packets.end()) return 0;
  std::size_t leading = 0;
  for (auto p = key + 1; p != packets.end() && p->pts < start - kSameInstant; ++p)
    ++leading;
  return leading;
}

std::optional<std::size_t> packets_before(const std::vector<VideoPacket>& packets, double key_pts,
                                          double end, std::size_t leading) {
  const double step = decoding_step(packets);
  if (step <= 0 || end <= key_pts) return std::nullopt;
  return leading + static_cast<std::size_t>(std::llround((end - key_pts) / step));
}

namespace {

// The earliest picture from each packet on (one more entry for none).
std::vector<double> earliest_from(const std::vector<VideoPacket>& packets) {
  std::vector<double> later(packets.size() + 1, std::numeric_limits<double>::infinity());
  for (std::size_t i = packets.size(); i-- > 0;)
    later[i] = std::min(later[i + 1], packets[i].pts);
  return later;
}

// The last packet of the longest clean run for `end` (see clean_end), which some packet
// follows; none when there is no such run.
std::optional<std::size_t> clean_run(const std::vector<VideoPacket>& packets,
                                     const std::vector<double>& later, double end) {
  std::optional<std::size_t> last;
  double shown = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < packets.size(); ++i) {
    shown = std::max(shown, packets[i].pts);
    if (shown >= end - kSameInstant) break;
    if (shown < later[i + 1]) last = i;
  }
  if (!last || *last + 1 >= packets.size()) return std::nullopt;
  return last;
}

CleanEnd end_after(const std::vector<VideoPacket>& packets, const std::vector<double>& later,
                   std::size_t last, double end) {
  const VideoPacket& before = packets[last];
  const VideoPacket& after = packets[last + 1];
  CleanEnd clean{std::min(end, later[last + 1]), std::nullopt};
  // A quarter of the way from the last packet kept to the next: the tools' decoding times of
  // a stream that stores none of its own (MPEG-TS) can run up to half a picture early, and a
  // picture too few is better than one of the stretch that follows.
  if (before.dts && after.dts && *before.dts < *after.dts)
    clean.video_until = *before.dts + (*after.dts - *before.dts) / 4;
  return clean;
}

// `value` modulo `cycle`, taken within (-cycle / 2, cycle / 2]: how far one order count lies
// after another when only their lowest bits are known, as a decoder reckons it.
std::int64_t order_step(std::int64_t value, std::uint32_t cycle) {
  const std::int64_t c = cycle;
  const std::int64_t m = ((value % c) + c) % c;
  return m > c / 2 ? m - c : m;
}

// Whether the pictures of a key frame that is no IDR, `next`, follow the packets [0, last] in
// the order they are shown: a decoder that goes on from the last of those packets counts the
// key frame's order from their last reference picture, and the count must come after every
// picture of the run (else the key frame's pictures show before them or are dropped).
bool order_rises(const std::vector<VideoPacket>& packets, std::size_t last,
                 const SliceOrder& next) {
  std::optional<SliceOrder> reference;
  std::size_t shown_last = 0;
  for (std::size_t i = 0; i <= last; ++i) {
    if (!packets[i].order) return false;
    if (packets[i].order->poc_cycle != next.poc_cycle) return false;
    if (packets[i].order->reference) reference = packets[i].order;
    if (packets[i].pts > packets[shown_last].pts) shown_last = i;
  }
  if (!reference) return false;
  const auto after_reference = [&](const SliceOrder& o) {
    return order_step(std::int64_t{o.poc_lsb} - reference->poc_lsb, next.poc_cycle);
  };
  const std::int64_t next_after = after_reference(next);
  if (next_after <= after_reference(*packets[shown_last].order)) return false;
  // The key frame's frame_num may not follow the run's last picture's: the decoder fills the
  // gap with copies of the run's last reference picture, counted 2, 4, ... after it in the
  // order shown. Counted after the key frame they would stand before it where the pictures
  // after it look for it, and those would be decoded from the copies.
  const std::uint32_t cycle = next.frame_num_cycle;
  const std::uint32_t prev = packets[last].order->frame_num;
  if (cycle > 0 && next.frame_num != prev && next.frame_num != (prev + 1) % cycle) {
    const std::int64_t gap = (std::int64_t{next.frame_num} + cycle - prev - 1) % cycle;
    if (next_after <= 2 * gap) return false;
  }
  return true;
}

}  // namespace

std::optional<CleanEnd> clean_end(const std::vector<VideoPacket>& packets, double end) {
  const auto later = earliest_from(packets);
  const auto last = clean_run(packets, later, end);
  if (!last) return std::nullopt;
  return end_after(packets, later, *last, end);
}

std::optional<CleanEnd> ordered_end(const std::vector<VideoPacket>& packets, double end,
                                    const SliceOrder& next) {
  const auto later = earliest_from(packets);
  for (double before = end; const auto last = clean_run(packets, later, before);) {
    if (order_rises(packets, *last, next)) return end_after(packets, later, *last, before);
    // The next candidate leaves out the run's last picture shown.
    double shown = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i <= *last; ++i)
      shown = std::max(shown, packets[i].pts);
    before = shown;
  }
  return std::nullopt;
}

}  // namespace zuvan
