#include "editor/run/key_frame_list.h"

#include "editor/model/key_frames.h"
#include "editor/run/ffprobe_run.h"

namespace zuvan {

Result<std::vector<double>> list_key_frames(const std::filesystem::path& ffprobe,
                                            const MediaInfo& info, double from, double to,
                                            const ToolLimits& limits) {
  const StreamInfo* video = real_video_stream(info);
  if (video == nullptr) return std::vector<double>();
  auto args = key_frame_args(video->index, from, to, info.start);
  args.push_back(tool_path_argument(info.path));
  KeyFrameReader reader(info.start);
  ZUVAN_CHECK(run_ffprobe_tool(
      ffprobe, std::move(args), [&reader](std::string_view line) { reader.line(line); }, limits));
  return reader.take();
}

Result<EditPlan> plan_cuts(const std::filesystem::path& ffprobe, const MediaInfo& info,
                           const std::vector<EditOp>& ops, bool sound_only,
                           const ToolLimits& limits) {
  return plan_cuts(info, ops, sound_only, [&](double from, double to) {
    return list_key_frames(ffprobe, info, from, to, limits);
  });
}

}  // namespace zuvan
