// Whether a result's track holds, packet for packet, what a copy of a source's stretches gives:
// the packets in the middle of each stretch come in the same order, each at the same time from
// the stretch's first (so none is left out, doubled or moved) and, where both files store the
// codec alike, of the same size. Only the packets near a stretch's ends may differ, where a cut
// keeps or leaves out a packet that lies across it.
#pragma once

#include <cstdint>
#include <vector>

namespace zuvan {

// One packet of a track as its file lists it: when it is shown (its decoding time where the file
// gives no presentation time), how long it lasts (0 where the file does not say), its bytes, and
// whether the in-process reader found it damaged (an MPEG-TS packet of it lost on the way).
struct TimedPacket {
  double at = 0;
  double length = 0;
  std::int64_t size = 0;
  bool corrupt = false;

  friend bool operator==(const TimedPacket&, const TimedPacket&) = default;
};

// The packets of one source track read around one stretch [start, end) of it, in the file's
// order.
struct StretchPackets {
  double start = 0;
  double end = 0;
  std::vector<TimedPacket> packets;
};

// Whether `result` (one track's packets in its file's order) holds `stretches` one after the
// other, as said above; `sizes`: whether the sizes are compared too.
bool holds_stretches(const std::vector<TimedPacket>& result,
                     const std::vector<StretchPackets>& stretches, bool sizes);

}  // namespace zuvan
