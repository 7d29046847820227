// Listing a file's video packets in this process through FFmpeg's demuxing library, as ffprobe
// lists them: no tool start, which costs more than the listing of a short stretch.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "editor/model/key_frames.h"
#include "editor/model/media_info.h"
#include "editor/run/demux_input.h"
#include "editor/run/demux_library.h"
#include "editor/run/tool_process.h"

namespace zuvan {

// The packets of stream `video_index` that ffprobe lists with packet_list_args for [from, to]:
// the file opened and its streams read as ffprobe opens them, the other streams passed over,
// the same seek to the interval's start, the same end (the first packet of the stream at or
// past the interval's end) and the times as ffprobe's text of them reads back, so that both
// give the same packets to the microsecond (but where the stream's packets have no presentation
// times, whose listing ends by their decoding times here, and by ffprobe at the file's end). Fails
// as a listing by ffprobe fails: the file's own error, "Cancelled." when `limits.cancel` is set,
// and the time limit's text past `limits.time_limit`. With `kinds` KeyFrames only the key packets
// of that listing come, and where the key frames' times stay the same the demuxer passes over the
// others unread.
// How many packets the listings in this process have read from their files so far: what the
// tests count.
std::uint64_t listing_reads();

Result<std::vector<VideoPacket>> demux_video_packets(const DemuxLibrary& lib, const MediaInfo& info,
                                                     std::uint64_t video_index, double from,
                                                     double to, const ToolLimits& limits = {},
                                                     ListedPackets kinds = ListedPackets::All);

// demux_video_packets on the file `input` opened (and perhaps listed before), as ffprobe lists
// each of its read intervals on the file it opened: the stretch sought afresh. Stops as
// `input`'s limits ask.
Result<std::vector<VideoPacket>> demux_video_packets(DemuxInput& input, const MediaInfo& info,
                                                     std::uint64_t video_index, double from,
                                                     double to,
                                                     ListedPackets kinds = ListedPackets::All);
// The same for the stretch `interval` as the listing reads it (before_start_interval, say).
Result<std::vector<VideoPacket>> demux_video_packets(DemuxInput& input, const MediaInfo& info,
                                                     std::uint64_t video_index,
                                                     const ListingInterval& interval,
                                                     ListedPackets kinds = ListedPackets::All);

// The listings of many stretches, each a stretch of a reading that may hold others: a plan's
// windows, which overlap many times over, are handed out in place, not copied.
class ListedWindows {
 public:
  std::size_t size() const { return windows_.size(); }
  // The packets of listing `i`.
  SharedPackets window(std::size_t i) const;

 private:
  friend Result<ListedWindows> demux_video_windows(DemuxInput&, const MediaInfo&, std::uint64_t,
                                                   const std::vector<ListingInterval>&);
  // Packets [from, to) of reading `reading`; none where `reading` is past the readings.
  struct Window {
    std::size_t reading = 0;
    std::size_t from = 0;
    std::size_t to = 0;
  };
  std::vector<std::shared_ptr<const std::vector<VideoPacket>>> readings_;
  std::vector<Window> windows_;
};

// demux_video_packets of every stretch of `intervals` on `input`, all packets listed, in their
// order: the same packets, read in as few passes over the file as their overlaps allow where
// the file's listings can be cut out of one reading (an MP4 family file whose packets each
// list alike however they were reached), each listed on its own otherwise.
Result<ListedWindows> demux_video_windows(DemuxInput& input, const MediaInfo& info,
                                          std::uint64_t video_index,
                                          const std::vector<ListingInterval>& intervals);

}  // namespace zuvan
