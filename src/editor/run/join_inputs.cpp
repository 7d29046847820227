#include "editor/run/join_inputs.h"

#include <algorithm>

#include "core/run_together.h"
#include "editor/model/edit_times.h"
#include "editor/run/key_frame_list.h"

namespace zuvan {

Result<std::optional<std::string>> check_hidden_starts(const EditTools& tools,
                                                       const std::vector<MediaInfo>& files,
                                                       const JoinLayout& layout,
                                                       const ToolLimits& limits) {
  // The probe in this process tells; the files that ffprobe probed are listed.
  std::vector<bool> hides(files.size(), false);
  std::vector<std::size_t> asked;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!join_asks_hidden_start(files, layout, i)) continue;
    if (files[i].hides_video_start) {
      hides[i] = *files[i].hides_video_start;
    } else {
      asked.push_back(i);
    }
  }
  if (asked.empty()) return hidden_start_refusal(files, layout, hides);
  ToolLimits shared = limits;
  shared.child = nullptr;  // one slot holds one tool
  // A listing from well before the file's start reaches its first packet: the packets it gives
  // lie before the start, hidden.
  ZUVAN_TAKE(hidden,
             collect_together<bool>(
                 asked.size(), core_count(), "the listing stopped",
                 [&](std::size_t n, std::size_t) -> Result<bool> {
                   ZUVAN_TAKE(packets,
                              list_video_packets(tools, files[asked[n]],
                                                 before_start_interval(files[asked[n]].start),
                                                 shared, ListedPackets::KeyFrames));
                   return std::any_of(packets.begin(), packets.end(),
                                      [](const VideoPacket& p) { return p.pts < -kSameInstant; });
                 }));
  for (std::size_t n = 0; n < asked.size(); ++n)
    hides[asked[n]] = hidden[n];
  return hidden_start_refusal(files, layout, hides);
}

}  // namespace zuvan
