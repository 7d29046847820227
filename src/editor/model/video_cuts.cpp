#include "editor/model/video_cuts.h"

#include <algorithm>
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

std::optional<CleanEnd> clean_end(const std::vector<VideoPacket>& packets, double end) {
  const std::size_t n = packets.size();
  // The earliest picture from each packet on.
  std::vector<double> later(n + 1, std::numeric_limits<double>::infinity());
  for (std::size_t i = n; i-- > 0;)
    later[i] = std::min(later[i + 1], packets[i].pts);
  std::optional<std::size_t> last;
  double shown = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    shown = std::max(shown, packets[i].pts);
    if (shown >= end - kSameInstant) break;
    if (shown < later[i + 1]) last = i;
  }
  if (!last || *last + 1 >= n) return std::nullopt;
  const VideoPacket& before = packets[*last];
  const VideoPacket& after = packets[*last + 1];
  CleanEnd clean{std::min(end, later[*last + 1]), std::nullopt};
  // A quarter of the way from the last packet kept to the next: the tools' decoding times of
  // a stream that stores none of its own (MPEG-TS) can run up to half a picture early, and a
  // picture too few is better than one of the stretch that follows.
  if (before.dts && after.dts && *before.dts < *after.dts)
    clean.video_until = *before.dts + (*after.dts - *before.dts) / 4;
  return clean;
}

}  // namespace zuvan
