// Listing the packets of a file's real video stream, and planning a cut or a split with them.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "core/result.h"
#include "editor/edit_state.h"
#include "editor/model/edit_plan.h"
#include "editor/model/edit_records.h"
#include "editor/model/key_frames.h"
#include "editor/model/media_info.h"
#include "editor/model/track_spans.h"
#include "editor/run/edit_tools.h"
#include "editor/run/media_probe.h"

namespace zuvan {

// The packets in [from, to] of the file's own time line, in the file's order, as ffprobe lists
// them (read in this process through `tools.demux` when the tools have it, see
// demux_video_packets); only the
// packets of that stretch are read. A file without a real video stream has none. With `kinds`
// KeyFrames only the key packets of that listing come, without their picture order.
Result<std::vector<VideoPacket>> list_video_packets(const EditTools& tools, const MediaInfo& info,
                                                    double from, double to,
                                                    const ToolLimits& limits = {},
                                                    ListedPackets kinds = ListedPackets::All);

// The same for the stretch `interval` as the listing reads it (before_start_interval, say).
Result<std::vector<VideoPacket>> list_video_packets(const EditTools& tools, const MediaInfo& info,
                                                    const ListingInterval& interval,
                                                    const ToolLimits& limits = {},
                                                    ListedPackets kinds = ListedPackets::All);

// list_video_packets through the state's store of listings: a stretch listed before in the
// file as it still is (its identity) is not listed again.
Result<std::vector<VideoPacket>> list_video_packets_cached(EditState& state, const EditTools& tools,
                                                           const MediaInfo& info, double from,
                                                           double to,
                                                           const ToolLimits& limits = {});

// A packet source whose answers for the stretches `windows` are listed here and now, side by
// side (as many at once as there are cores); any other stretch is listed when it is asked for.
// Fails as the first listing of `windows` in their order that failed. The runs share no child
// slot: `limits` gives them a time limit and a cancel flag at most. Every listing gives the
// packets `kinds` names.
Result<PacketSource> list_ahead(const EditTools& tools, const MediaInfo& info,
                                const std::vector<TimeRange>& windows,
                                const ToolLimits& limits = {},
                                ListedPackets kinds = ListedPackets::All);

// `info` as far as its data can be read, from the source's `spans` (read_track_spans): where a
// source's data ends well before its index says (a download cut off), its duration ends where
// the data does, and `found` keeps the length it states.
MediaInfo readable_part(const EditTools& tools, const MediaInfo& info,
                        const std::vector<TrackSpan>& spans, SourceFindings& found);

// plan_cuts with the packets that list_video_packets lists, through the state's store (the plan
// of a save lists nothing that the page's plan of the same marks listed a moment before), and
// with what reading the source found: where its data ends early, what its index can't give.
Result<EditPlan> plan_cuts(EditState& state, const EditTools& tools, const MediaInfo& info,
                           const std::vector<EditOp>& ops, bool sound_only,
                           const ToolLimits& limits = {});

// The tracks of `info`'s file (read_track_spans) through the state's store: read once while the
// file stays as it is, for the page's plans of one file and the save's plan.
Result<std::vector<TrackSpan>> track_spans_cached(EditState& state, const EditTools& tools,
                                                  const MediaInfo& info,
                                                  const ToolLimits& limits = {});

// A split as planned: the source as far as its data can be read, the points within it, and
// the parts as the plan's segments, whose notes (what the source's data leaves out first) are
// those the save's result gives before its own.
struct SplitPlan {
  MediaInfo source;
  std::vector<double> points;
  EditPlan plan;
};

// What lists a split plan's packets: of the source as far as its data goes, the windows the
// plan asks for first and the packets it needs (split_listing), the source of them. The save's
// lists the windows side by side (list_ahead); the page's stored_split_packets.
using SplitPackets = std::function<Result<PacketSource>(
    const MediaInfo& source, const std::vector<TimeRange>& windows, ListedPackets kinds)>;

// The plan of a split of `probed` (which check_splittable takes) at the points `request` asks
// for, the file's tracks read as `spans`, its packets listed by `list`: the page's and the
// save's alike. Failures: plan_split_points's, early_end_split_error where no point lies within
// the data but some within the stated length, a listing's.
Result<SplitPlan> plan_split(const EditTools& tools, const MediaInfo& probed,
                             const std::vector<TrackSpan>& spans, const ExportRequest& request,
                             const SplitPackets& list);

// The packets of the page's plans of a split, as plan_cuts lists a cut's: the first windows
// together on one opening, every listing kept in the state's store (all packets, of which a
// listing of key frames gives those). Used while `state`, `tools` and `limits` last.
SplitPackets stored_split_packets(EditState& state, const EditTools& tools,
                                  const ToolLimits& limits);

}  // namespace zuvan
