#include "raw/raw_info.h"

#include <cmath>

namespace zuvan {

double raw_frames_per_second(const RawIndexData& index) {
  FrameRate rate = index.fps.value_or(kDefaultRawRate);
  if (rate.num == 0 || rate.den == 0) rate = kDefaultRawRate;
  return static_cast<double>(rate.num) / rate.den;
}

RawInfo raw_info(RawIndex& index) {
  RawInfo info;
  std::lock_guard lock(index.mutex);
  const RawIndexData& data = index.data;
  info.fps = raw_frames_per_second(data);
  info.keypoints = data.keypoints.size();
  info.complete = data.complete;
  if (data.complete && info.keypoints > 1) {
    info.keypoint_interval =
        static_cast<double>(data.total_frames) / info.fps / static_cast<double>(info.keypoints);
  }
  return info;
}

RawInfo raw_info(const RawStream& stream) {
  if (!stream.index) return RawInfo{};
  return raw_info(*stream.index);
}

void write_raw_info(json::Writer& out, const RawInfo& info) {
  out.begin_object();
  out.key("fps");
  out.number(info.fps);
  out.key("keypoints");
  out.unsigned_integer(info.keypoints);
  out.key("keypointInterval");
  out.optional(info.keypoint_interval, [](json::Writer& w, double d) { w.number(d); });
  out.key("complete");
  out.boolean(info.complete);
  out.end_object();
}

std::optional<double> raw_duration(RawIndex& index) {
  std::lock_guard lock(index.mutex);
  if (!index.data.complete) return std::nullopt;
  const double seconds =
      static_cast<double>(index.data.total_frames) / raw_frames_per_second(index.data);
  if (!std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

}  // namespace zuvan
