/*
 * Summarises a raw stream's key-point index for the page and derives its length in seconds. Both
 * readers take the index's mutex and go through raw_frames_per_second, so a missing rate or a zero
 * rate term falls back to the default rate in one place. The summary is written as JSON through a
 * fixed four-field record shape, whose keys are also handed to the native side.
 */
#include "raw/raw_info.h"

#include <cmath>

#include "core/json_record.h"

namespace zuvan {

double raw_frames_per_second(const RawIndexData& index) {
  FrameRate rate = index.fps.value_or(kDefaultRawRate);
  // A zero numerator would give a rate of zero and a zero denominator an infinite one; either
  // selects the default.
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
  // Example: 1000 frames at 25 frames/s over 4 key points gives 1000 / 25 / 4 = 10 seconds. The
  // interval stays empty while the index is still being built or holds only one key point.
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

namespace {

constexpr json::RecordShape<RawInfo, 4> kRawInfoShape{
    "struct RawInfo",
    {{
        json::field<&RawInfo::fps>("fps"),
        json::field<&RawInfo::keypoints>("keypoints"),
        json::field<&RawInfo::keypoint_interval>("keypointInterval"),
        json::field<&RawInfo::complete>("complete"),
    }}};

}  // namespace

void write_raw_info(json::Writer& out, const RawInfo& info) {
  json::write_record(out, info, kRawInfoShape);
}

std::optional<double> raw_duration(RawIndex& index) {
  std::lock_guard lock(index.mutex);
  if (!index.data.complete) return std::nullopt;
  const double seconds =
      static_cast<double>(index.data.total_frames) / raw_frames_per_second(index.data);
  if (!std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

std::vector<json::RecordKeys> raw_info_record_keys() {
  return {json::keys_of(kRawInfoShape)};
}

}  // namespace zuvan
