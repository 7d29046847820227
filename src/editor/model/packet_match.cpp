#include "editor/model/packet_match.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

namespace zuvan {

namespace {

// How far from a stretch's ends a packet lies in its middle: beyond the packets a cut may keep
// or leave out across an end (three of the track's longest, for sound whose packets overlap
// the cut and for pictures stored out of order), and never less than a tenth of a second.
constexpr double kLeastMargin = 0.1;
constexpr double kMarginPackets = 3;
// How far two times from a stretch's first packet may differ: the rounding of the times of two
// file types (a millisecond in Matroska), well below any packet's length.
constexpr double kMostOff = 0.004;
// How many packets more than those read near the ends a cut may keep there: a reader may give a
// stretch's first or last packets apart from the file's reading around it.
constexpr std::size_t kLoosePackets = 3;

// The packets in presentation order (ties in the file's order).
std::vector<TimedPacket> shown_order(std::vector<TimedPacket> packets) {
  std::stable_sort(packets.begin(), packets.end(),
                   [](const TimedPacket& a, const TimedPacket& b) { return a.at < b.at; });
  return packets;
}

struct Split {
  std::vector<TimedPacket> middle;  // in presentation order
  // The packets read near its start and near its end, which a cut may keep or leave out.
  std::size_t before = 0;
  std::size_t after = 0;
};

Split middle_of(const StretchPackets& stretch) {
  double longest = 0;
  for (const auto& p : stretch.packets)
    longest = std::max(longest, p.length);
  const double margin = std::max(kLeastMargin, kMarginPackets * longest);
  Split out;
  for (const auto& p : shown_order(stretch.packets)) {
    if (p.at < stretch.start + margin) {
      ++out.before;
    } else if (p.at <= stretch.end - margin) {
      out.middle.push_back(p);
    } else if (p.at <= stretch.end + margin) {
      ++out.after;
    }
  }
  return out;
}

// Whether `result` from `at` holds `middle`: the same times from the first, and sizes.
bool run_at(const std::vector<TimedPacket>& result, std::size_t at,
            const std::vector<TimedPacket>& middle, bool sizes) {
  if (at + middle.size() > result.size()) return false;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    const TimedPacket& got = result[at + i];
    if (sizes && got.size != middle[i].size) return false;
    const double from_first = got.at - result[at].at;
    if (std::fabs(from_first - (middle[i].at - middle.front().at)) > kMostOff) return false;
  }
  return true;
}

}  // namespace

bool holds_stretches(const std::vector<TimedPacket>& result,
                     const std::vector<StretchPackets>& stretches, bool sizes) {
  const std::vector<TimedPacket> shown = shown_order(result);
  std::size_t next = 0;  // the first packet of the result not matched yet
  // The packets near ends passed since, which may come before the next.
  std::size_t loose = kLoosePackets;
  // Where the result is expected to show a source time of the stretch: the stretches follow
  // each other at their lengths, from the result's first packet.
  std::optional<double> offset;
  double previous_end = 0;
  for (const auto& stretch : stretches) {
    const Split split = middle_of(stretch);
    const double expected = offset          ? *offset + previous_end - stretch.start
                            : shown.empty() ? 0.0
                                            : shown.front().at - stretch.start;
    previous_end = stretch.end;
    loose += split.before;
    if (split.middle.empty()) {
      offset = expected;
      loose += split.after;
      continue;
    }
    // The middle starts after at most the loose packets: a run found further on leaves out
    // packets the stretch holds, or adds others. Where several runs match (packets alike in
    // size and length), the one at the expected time is the copy.
    std::optional<std::size_t> found;
    for (std::size_t at = next; at <= next + loose && at < shown.size(); ++at) {
      if (!run_at(shown, at, split.middle, sizes)) continue;
      const auto off = [&](std::size_t n) {
        return std::fabs(shown[n].at - split.middle.front().at - expected);
      };
      if (!found || off(at) < off(*found)) found = at;
    }
    if (!found) return false;
    offset = shown[*found].at - split.middle.front().at;
    next = *found + split.middle.size();
    loose = split.after + kLoosePackets;
  }
  // What follows the last middle is at most what was read near its end.
  return shown.size() - next <= loose;
}

}  // namespace zuvan
