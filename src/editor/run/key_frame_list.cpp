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

Result<EditPlan> plan_cuts(const std::filesystem::path& ffprobe, const MediaInfo& info,
                           const std::vector<EditOp>& ops, bool sound_only,
                           const ToolLimits& limits) {
  return plan_cuts(info, ops, sound_only, [&](double from, double to) {
    return list_video_packets(ffprobe, info, from, to, limits);
  });
}

}  // namespace zuvan
