// What the page learns of an open container-less stream, and the stream's length.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/json_record.h"
#include "core/json_writer.h"
#include "raw/raw_stream.h"

namespace zuvan {

struct RawInfo {
  double fps = 25;
  std::uint64_t keypoints = 0;
  std::optional<double> keypoint_interval;  // seconds, once the index is complete
  bool complete = false;
};

// The summary of a stream's index: the declared frame rate (25 when there is none), the key
// points found so far and, when the index is complete and has more than one key point, the
// seconds between key points. Takes the index's lock.
RawInfo raw_info(RawIndex& index);
RawInfo raw_info(const RawStream& stream);
void write_raw_info(json::Writer& out, const RawInfo& info);

// The index's rate in frames per second: its fps, or 25 when it has none (or a zero term).
double raw_frames_per_second(const RawIndexData& index);

// The stream's length in seconds, frames / fps (25 when the index has no rate), once the index
// is complete; none while it is not, or when the quotient is not finite. Takes the index's
// lock.
std::optional<double> raw_duration(RawIndex& index);

// The keys of RawInfo, for the native side's report.
std::vector<json::RecordKeys> raw_info_record_keys();

}  // namespace zuvan
