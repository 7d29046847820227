// Reading the packets of a file's moving-picture and sound tracks with their times and sizes,
// without decoding them: in this process through FFmpeg's demuxing library, or by ffprobe where
// the tools have no library (both give the same records).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/model/edit_plan.h"
#include "editor/model/media_info.h"
#include "editor/model/packet_match.h"
#include "editor/run/edit_tools.h"
#include "editor/run/tool_process.h"

namespace zuvan {

// One moving-picture or sound track (cover pictures left out) and the packets read of it that
// the file shows (those it hides are left out), in the file's order.
struct TrackPackets {
  std::uint64_t index = 0;  // the stream's index
  StreamKind kind = StreamKind::Video;
  std::string codec;  // as ffprobe names it
  std::vector<TimedPacket> packets;
};

struct FilePackets {
  std::string format;                // the file type, as ffprobe names it
  std::vector<TrackPackets> tracks;  // in stream order
};

// The packets of `path` on its time line from `origin` (the file's start as its probe gives it)
// that fall in `windows` (in order, apart; none: the whole file). An MPEG program stream is
// read with generated presentation times, as the saves and listings read it.
Result<FilePackets> read_timed_packets(const EditTools& tools, const std::string& path,
                                       double origin, const std::vector<TimeRange>& windows,
                                       const ToolLimits& limits = {});

}  // namespace zuvan
