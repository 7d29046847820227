#include "editor/run/key_frame_list.h"

#include "editor/run/ffprobe_run.h"

namespace zuvan {

Result<std::vector<VideoPacket>> list_video_packets(const std::filesystem::path& ffprobe,
                                                    const MediaInfo& info, double from, double to,
                                                    const ToolLimits& limits) {
  const StreamInfo* video = real_video_stream(info);
  if (video == nullptr) return std::vector<VideoPacket>();
  auto args = packet_list_args(video->index, from, to, info.start);
  args.push_back(tool_path_argument(info.path));
  PacketReader reader(info.start);
  ZUVAN_CHECK(run_ffprobe_tool(
      ffprobe, std::move(args), [&reader](std::string_view line) { reader.line(line); }, limits));
  return reader.take();
}

Result<std::vector<VideoPacket>> list_video_packets_cached(EditState& state,
                                                           const std::filesystem::path& ffprobe,
                                                           const MediaInfo& info, double from,
                                                           double to, const ToolLimits& limits) {
  const StreamInfo* video = real_video_stream(info);
  if (video == nullptr) return std::vector<VideoPacket>();
  // The identity is read before the listing: a file changed while it is listed keeps another
  // identity, and its listing is never taken for the file as it is after.
  const auto identity = file_identity(info.path);
  if (!identity) return list_video_packets(ffprobe, info, from, to, limits);
  PacketListKey key{info.path, video->index, from, to};
  auto hit = state.packet_lists.with([&](const auto& lists) { return lists.find(key, *identity); });
  if (hit) return std::move(*hit);
  ZUVAN_TAKE(packets, list_video_packets(ffprobe, info, from, to, limits));
  state.packet_lists.with([&](auto& lists) { lists.store(std::move(key), *identity, packets); });
  return packets;
}

Result<EditPlan> plan_cuts(EditState& state, const std::filesystem::path& ffprobe,
                           const MediaInfo& info, const std::vector<EditOp>& ops, bool sound_only,
                           const ToolLimits& limits) {
  return plan_cuts(info, ops, sound_only, [&](double from, double to) {
    return list_video_packets_cached(state, ffprobe, info, from, to, limits);
  });
}

}  // namespace zuvan
