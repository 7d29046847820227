#include "editor/run/key_frame_list.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/run_together.h"
#include "editor/model/format_traits.h"
#include "editor/model/split_save.h"
#include "editor/model/tool_failure.h"
#include "editor/model/track_spans.h"
#include "editor/run/ffprobe_run.h"
#include "editor/run/held_input.h"
#include "editor/run/index_damage.h"
#include "editor/run/packet_demux.h"
#include "editor/run/result_check.h"

namespace zuvan {

Result<std::vector<VideoPacket>> list_video_packets(const EditTools& tools, const MediaInfo& info,
                                                    double from, double to,
                                                    const ToolLimits& limits, ListedPackets kinds) {
  return list_video_packets(tools, info, packet_list_interval(from, to, info.start), limits, kinds);
}

namespace {

// What `list` gives on an opening of `info`'s file in this process (tools.demux): the one that
// the answer or save now running holds, else one opened here and held for the listings after.
template <class List>
auto on_opening(const EditTools& tools, const MediaInfo& info, const ToolLimits& limits,
                const List& list) -> decltype(list(std::declval<DemuxInput&>())) {
  auto held = tools.held != nullptr ? tools.held->take(info.path) : std::nullopt;
  // The identity is read before the file is opened, as the probe reads it.
  const auto identity = tools.held != nullptr && !held ? file_identity(info.path) : std::nullopt;
  if (!held && !identity) {
    ZUVAN_TAKE(input, DemuxInput::open(*tools.demux, info.path, limits));
    return list(input);
  }
  if (!held) {
    // Opened once for the whole answer or save: every later window is listed on it.
    ZUVAN_TAKE(input, DemuxInput::open(*tools.demux, info.path, limits));
    held.emplace(OpenedFile{info.path, *identity, std::move(input)});
  } else {
    held->input.set_limits(limits);
  }
  auto listed = list(held->input);
  // An opening that failed or was stopped is closed; one that listed serves the next listing,
  // which gives it its own limits (these may not outlive this listing).
  if (listed) {
    held->input.set_limits({});
    tools.held->give_back(std::move(*held));
  }
  return listed;
}

}  // namespace

Result<std::vector<VideoPacket>> list_video_packets(const EditTools& tools, const MediaInfo& info,
                                                    const ListingInterval& interval,
                                                    const ToolLimits& limits, ListedPackets kinds) {
  const StreamInfo* video = real_video_stream(info);
  if (video == nullptr) return std::vector<VideoPacket>();
  if (tools.demux != nullptr) {
    return on_opening(tools, info, limits, [&](DemuxInput& input) {
      return demux_video_packets(input, info, video->index, interval, kinds);
    });
  }
  auto args = packet_list_args(video->index, interval);
  const auto times = generated_times_args(info.format);
  args.insert(args.begin(), times.begin(), times.end());
  args.push_back(tool_path_argument(info.path));
  PacketReader reader(info.start, video->codec == "h264" || video->codec == "hevc");
  ZUVAN_CHECK(run_ffprobe_tool(
      tools.ffprobe, std::move(args), [&reader](std::string_view line) { reader.line(line); },
      limits));
  auto packets = reader.take();
  if (kinds == ListedPackets::KeyFrames) {
    std::erase_if(packets, [](const VideoPacket& p) { return !p.key; });
  }
  return packets;
}

Result<std::vector<VideoPacket>> list_video_packets_cached(EditState& state, const EditTools& tools,
                                                           const MediaInfo& info, double from,
                                                           double to, const ToolLimits& limits) {
  const StreamInfo* video = real_video_stream(info);
  if (video == nullptr) return std::vector<VideoPacket>();
  // The identity is read before the listing: a file changed while it is listed keeps another
  // identity, and its listing is never taken for the file as it is after.
  const auto identity = file_identity(info.path);
  if (!identity) return list_video_packets(tools, info, from, to, limits);
  PacketListKey key{info.path, video->index, from, to};
  auto hit = state.packet_lists.with([&](const auto& lists) { return lists.find(key, *identity); });
  if (hit) return std::move(*hit);
  ZUVAN_TAKE(packets, list_video_packets(tools, info, from, to, limits));
  state.packet_lists.with([&](auto& lists) { lists.store(std::move(key), *identity, packets); });
  return packets;
}

Result<PacketSource> list_ahead(const EditTools& tools, const MediaInfo& info,
                                const std::vector<TimeRange>& windows, const ToolLimits& limits,
                                ListedPackets kinds) {
  ToolLimits shared = limits;
  shared.child = nullptr;  // one slot holds one tool
  ZUVAN_TAKE(
      listed,
      collect_together<std::vector<VideoPacket>>(
          windows.size(), core_count(), "the listing stopped", [&](std::size_t i, std::size_t) {
            return list_video_packets(tools, info, windows[i].start, windows[i].end, shared, kinds);
          }));
  using Listed = std::map<std::pair<double, double>, SharedPackets>;
  auto ahead = std::make_shared<Listed>();
  for (std::size_t i = 0; i < windows.size(); ++i)
    (*ahead)[{windows[i].start, windows[i].end}] = std::move(listed[i]);
  return PacketSource(
      [tools, info, shared, ahead, kinds](double from, double to) -> Result<SharedPackets> {
        if (const auto it = ahead->find({from, to}); it != ahead->end()) return it->second;
        ZUVAN_TAKE(packets, list_video_packets(tools, info, from, to, shared, kinds));
        return SharedPackets(std::move(packets));
      });
}

namespace {

// Unless `sound_only`, a picture whose packets can't be read at all (its index is damaged) is a
// damaged file: the tool would save the sound alone.
Status video_readable(const MediaInfo& info, const std::vector<TrackSpan>& spans, bool sound_only) {
  const StreamInfo* video = real_video_stream(info);
  if (video == nullptr || sound_only) return {};
  const auto span = std::find_if(spans.begin(), spans.end(),
                                 [&](const TrackSpan& s) { return s.index == video->index; });
  if (span != spans.end() && !span->first) return error(damaged_file_error());
  return {};
}

}  // namespace

MediaInfo readable_part(const EditTools& tools, const MediaInfo& info,
                        const std::vector<TrackSpan>& spans, SourceFindings& found) {
  // Only spans read in this process shorten the plan: ffprobe would list every packet of the file.
  if (info.raw || tools.demux == nullptr) return info;
  const auto end = early_data_end(spans);
  if (!end || *end >= info.duration) return info;
  found.stated_length = info.duration;
  MediaInfo readable = info;
  readable.duration = *end;
  return readable;
}

namespace {

// What `read` gives of `info`'s file, through `store`: read once while the file stays as it is
// (its identity, taken before the reading, as for the listings), for the page's plans of one
// file, one at each change of the marks, and the save's plan.
template <class T, class Read>
Result<T> read_once(Guarded<FileResults<TrackSpansKey, T>>& store, const MediaInfo& info,
                    const Read& read) {
  const auto identity = file_identity(info.path);
  if (!identity) return read();
  TrackSpansKey key{info.path, info.start};
  if (auto kept = store.with([&](const auto& all) { return all.find(key, *identity); })) {
    return std::move(*kept);
  }
  ZUVAN_TAKE(got, read());
  store.with([&](auto& all) { all.store(std::move(key), *identity, got); });
  return got;
}

// `info` as far as its data can be read (readable_part above), its tracks read through the
// state's store; unless `sound_only`, a video track that holds no packet that can be read fails
// as a damaged file.
Result<MediaInfo> readable_part(EditState& state, const EditTools& tools, const MediaInfo& info,
                                bool sound_only, SourceFindings& found, const ToolLimits& limits) {
  // Read in this process only: ffprobe would list every packet of the file for each plan.
  if (info.raw || tools.demux == nullptr) return info;
  ZUVAN_TAKE(spans, track_spans_cached(state, tools, info, limits));
  ZUVAN_CHECK(video_readable(info, spans, sound_only));
  return readable_part(tools, info, spans, found);
}

}  // namespace

Result<std::vector<TrackSpan>> track_spans_cached(EditState& state, const EditTools& tools,
                                                  const MediaInfo& info, const ToolLimits& limits) {
  return read_once(state.track_spans, info,
                   [&] { return read_track_spans(tools, info.path, info.start, limits); });
}

namespace {

// The listings of the stretches `windows` of `info`'s real video stream that the state's store
// does not hold, listed together on one opening (demux_video_windows), each the place of its
// stretch in `listed`; none where the tools list in a run of their own. `identity` is the
// file's as it was before they were listed.
struct ListedAhead {
  FileIdentity identity;
  ListedWindows listed;
  std::map<std::pair<double, double>, std::size_t> windows;
};
Result<ListedAhead> list_windows(EditState& state, const EditTools& tools, const MediaInfo& info,
                                 const std::vector<TimeRange>& windows, const ToolLimits& limits) {
  const StreamInfo* video = real_video_stream(info);
  const auto identity = file_identity(info.path);
  if (video == nullptr || tools.demux == nullptr || !identity || windows.size() < 2) {
    return ListedAhead{};
  }
  std::vector<TimeRange> asked;
  std::vector<ListingInterval> intervals;
  for (const auto& w : windows) {
    const PacketListKey key{info.path, video->index, w.start, w.end};
    if (state.packet_lists.with([&](const auto& lists) { return lists.find(key, *identity); })) {
      continue;
    }
    asked.push_back(w);
    intervals.push_back(packet_list_interval(w.start, w.end, info.start));
  }
  if (asked.size() < 2) return ListedAhead{*identity, {}, {}};
  ZUVAN_TAKE(listed, on_opening(tools, info, limits, [&](DemuxInput& input) {
               return demux_video_windows(input, info, video->index, intervals);
             }));
  ListedAhead ahead{*identity, std::move(listed), {}};
  for (std::size_t i = 0; i < asked.size(); ++i)
    ahead.windows[{asked[i].start, asked[i].end}] = i;
  return ahead;
}

// A packet source of `info`'s real video stream through the state's store, for the plan that
// runs while `state` and `limits` last: the windows `first` listed together, each kept in the
// store as a listing of its own would be (those the store has room for); any other stretch
// listed (or found in the store) when it is asked for.
Result<PacketSource> stored_packets(EditState& state, const EditTools& tools, const MediaInfo& info,
                                    const std::vector<TimeRange>& first, const ToolLimits& limits) {
  ZUVAN_TAKE(listed, list_windows(state, tools, info, first, limits));
  auto ahead = std::make_shared<ListedAhead>(std::move(listed));
  return PacketSource(
      [&state, &limits, tools, info, ahead](double from, double to) -> Result<SharedPackets> {
        if (const auto it = ahead->windows.find({from, to}); it != ahead->windows.end()) {
          auto packets = ahead->listed.window(it->second);
          ahead->windows.erase(it);
          // The store keeps the windows served last; earlier ones would be forgotten.
          if (ahead->windows.size() < kKeptPacketLists) {
            PacketListKey key{info.path, real_video_stream(info)->index, from, to};
            state.packet_lists.with(
                [&](auto& lists) { lists.store(std::move(key), ahead->identity, packets.copy()); });
          }
          return packets;
        }
        ZUVAN_TAKE(packets, list_video_packets_cached(state, tools, info, from, to, limits));
        return SharedPackets(std::move(packets));
      });
}

}  // namespace

Result<EditPlan> plan_cuts(EditState& state, const EditTools& tools, const MediaInfo& info,
                           const std::vector<EditOp>& ops, bool sound_only,
                           const ToolLimits& limits) {
  SourceFindings found;
  ZUVAN_TAKE(readable, readable_part(state, tools, info, sound_only, found, limits));
  // What the source's own index can't give, which the plan says of its kept parts: read once,
  // before a plan that lists no packets, else after its first listing, whose opening of the
  // file it then reads the index on. The plan reads `found` only once it has listed all.
  bool damage_read = false;
  const auto read_damage = [&]() -> Status {
    if (std::exchange(damage_read, true)) return {};
    ZUVAN_TAKE(damaged, read_once(state.damaged_entries, readable,
                                  [&] { return damaged_index_entries(tools, readable, limits); }));
    found.damaged = std::move(damaged);
    return {};
  };
  const auto windows = first_windows(readable, ops, sound_only);
  if (windows.empty()) ZUVAN_CHECK(read_damage());
  // The windows the plan asks for first are listed together.
  ZUVAN_TAKE(listing, stored_packets(state, tools, readable, windows, limits));
  const PacketSource packets = [&](double from, double to) -> Result<SharedPackets> {
    ZUVAN_TAKE(listed, listing(from, to));
    ZUVAN_CHECK(read_damage());
    return listed;
  };
  return plan_cuts(readable, ops, sound_only, packets, found);
}

Result<SplitPlan> plan_split(const EditTools& tools, const MediaInfo& probed,
                             const std::vector<TrackSpan>& spans, const ExportRequest& request,
                             const SplitPackets& list) {
  // A source whose data ends early is split as far as it goes, and the notes say so.
  SourceFindings found;
  SplitPlan split{readable_part(tools, probed, spans, found), {}, {}};
  auto points = plan_split_points(request, split.source.duration);
  if (!points && probed.duration > split.source.duration &&
      plan_split_points(request, probed.duration)) {
    return error(early_end_split_error(split.source.duration, probed.duration));
  }
  if (!points) return std::move(points).take_error();
  split.points = std::move(*points);
  // Each part is cut out as a run of its own would cut it, held to its stretch as a cut is.
  ZUVAN_TAKE(packets, list(split.source, split_point_windows(split.source, split.points),
                           split_listing(split.source)));
  ZUVAN_TAKE(plan, plan_split_parts(split.source, split.points, packets, found));
  split.plan = std::move(plan);
  return split;
}

SplitPackets stored_split_packets(EditState& state, const EditTools& tools,
                                  const ToolLimits& limits) {
  return [&state, &tools, &limits](const MediaInfo& info, const std::vector<TimeRange>& windows,
                                   ListedPackets kinds) -> Result<PacketSource> {
    ZUVAN_TAKE(all, stored_packets(state, tools, info, windows, limits));
    if (kinds == ListedPackets::All) return all;
    // The key frames of the stored listings, which hold every packet.
    return PacketSource([all](double from, double to) -> Result<SharedPackets> {
      ZUVAN_TAKE(listed, all(from, to));
      std::vector<VideoPacket> packets;
      std::copy_if(listed.begin(), listed.end(), std::back_inserter(packets),
                   [](const VideoPacket& p) { return p.key; });
      return SharedPackets(std::move(packets));
    });
  };
}

}  // namespace zuvan
