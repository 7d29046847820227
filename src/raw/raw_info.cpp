#include "raw/raw_info.h"

namespace zuvan {

RawInfo raw_info(const RawStream& stream) {
  RawInfo info;
  if (!stream.index) return info;
  std::lock_guard lock(stream.index->mutex);
  const RawIndexData& index = stream.index->data;
  if (index.fps && index.fps->num > 0 && index.fps->den > 0) {
    info.fps = static_cast<double>(index.fps->num) / index.fps->den;
  }
  info.keypoints = index.keypoints.size();
  info.complete = index.complete;
  if (index.complete && info.keypoints > 1) {
    info.keypoint_interval =
        static_cast<double>(index.total_frames) / info.fps / static_cast<double>(info.keypoints);
  }
  return info;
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

}  // namespace zuvan
