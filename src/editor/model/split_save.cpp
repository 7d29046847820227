#include "editor/model/split_save.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/model/stream_args.h"

namespace zuvan {

namespace {

constexpr double kShortestEvenPart = 10;
constexpr std::size_t kMostParts = 500;
constexpr double kPointGap = 1;

// ceil(duration / every) as a count: negative or not a number gives 0, too large the most.
std::size_t part_count(double duration, double every) {
  const double n = std::ceil(duration / every);
  if (!(n > 0)) return 0;
  if (n >= static_cast<double>(std::numeric_limits<std::size_t>::max())) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(n);
}

std::string too_many_parts() {
  return "That would make more than 500 parts.";
}

// The fast-start flag of the single-file MP4 muxer, which the segment muxer does not take.
bool fast_start_option(const std::string& arg) {
  return arg == "-movflags" || arg == "+faststart";
}

}  // namespace

Result<std::vector<double>> plan_split_points(const ExportRequest& request, double duration) {
  std::vector<double> candidates;
  if (request.split_every) {
    const double every = *request.split_every;
    if (!std::isfinite(every) || every < kShortestEvenPart) {
      return error("Parts must be at least 10 seconds long.");
    }
    const std::size_t n = part_count(duration, every);
    if (n > kMostParts) return error(too_many_parts());
    for (std::size_t i = 1; i < n; ++i)
      candidates.push_back(every * static_cast<double>(i));
  } else {
    for (double p : request.split_at) {
      if (std::isfinite(p)) candidates.push_back(p);
    }
  }
  std::erase_if(candidates,
                [&](double p) { return !(p >= kPointGap && p <= duration - kPointGap); });
  std::sort(candidates.begin(), candidates.end());
  std::vector<double> points;
  for (double p : candidates) {
    if (!points.empty() && std::fabs(p - points.back()) < kPointGap) continue;
    points.push_back(p);
  }
  if (points.empty()) return error("Add at least one split point inside the video.");
  if (points.size() >= kMostParts) return error(too_many_parts());
  return points;
}

bool sound_only_split(const MediaInfo& source) {
  return real_video_stream(source) == nullptr &&
         std::any_of(source.streams.begin(), source.streams.end(),
                     [](const StreamInfo& s) { return s.kind == StreamKind::Audio; });
}

std::vector<std::string> split_args(const SplitSave& save, const std::vector<StreamInfo>& streams) {
  std::vector<std::string> args{"-i", save.source};
  if (save.sound_only) {
    args.insert(args.end(), {"-map", "0:a", "-c", "copy", "-vn", "-sn", "-dn"});
  } else {
    auto streams_part =
        audio_stream_args(save.selection, streams, save.container, {}, std::nullopt, false);
    const auto muxer = std::find(streams_part.rbegin(), streams_part.rend(), "-f");
    if (muxer != streams_part.rend())
      streams_part.erase(std::prev(muxer.base()), streams_part.end());
    std::erase_if(streams_part, fast_start_option);
    args.insert(args.end(), streams_part.begin(), streams_part.end());
  }
  std::string times;
  for (double p : save.points) {
    if (!times.empty()) times += ",";
    times += seconds_arg(p);
  }
  args.insert(args.end(), {"-f", "segment", "-segment_format", save.container.muxer,
                           "-segment_times", times, "-reset_timestamps", "1"});
  if (save.container.m2ts) {
    args.insert(args.end(), {"-segment_format_options", "mpegts_m2ts_mode=1"});
  }
  args.push_back(save.pattern);
  return args;
}

std::string fewer_parts_note() {
  return "Some split points were too close together for this video's key frames, so there are "
         "fewer parts.";
}

std::string no_parts_error() {
  return "The video couldn't be split: the editing tool made no parts, so nothing was saved.";
}

}  // namespace zuvan
