/*
 * Checks a save request against the probed streams in a fixed order: the times, the track choices,
 * the rotation, then the number of added subtitle files. It returns the first failure with the
 * sentence the user sees; an empty Status means every check passed.
 */
#include "editor/model/request_check.h"

#include <algorithm>
#include <cmath>

namespace zuvan {

namespace {

constexpr std::size_t kMaxAddedSubtitles = 10;

// An absent list passes, and so does an empty one. Each listed index must match some stream's
// index.
bool all_in_file(const std::optional<std::vector<std::uint64_t>>& chosen,
                 const std::vector<StreamInfo>& streams) {
  if (!chosen) return true;
  return std::all_of(chosen->begin(), chosen->end(), [&](std::uint64_t index) {
    return std::any_of(streams.begin(), streams.end(),
                       [index](const StreamInfo& s) { return s.index == index; });
  });
}

}  // namespace

Status check_export_request(const ExportRequest& request, const std::vector<StreamInfo>& streams) {
  for (const auto& op : request.ops) {
    if (!std::isfinite(op.from) || !std::isfinite(op.to)) {
      return error("A marked part has an invalid time.");
    }
  }
  if (!all_in_file(request.audio, streams) || !all_in_file(request.subs, streams)) {
    return error("A chosen track isn't in this file.");
  }
  if (request.rotate != 0 && request.rotate != 90 && request.rotate != 180 &&
      request.rotate != 270) {
    return error("Rotation must be 0, 90, 180 or 270 degrees.");
  }
  // The limit is also written into the sentence below, so changing kMaxAddedSubtitles means
  // changing that text too.
  if (request.add_subs.size() > kMaxAddedSubtitles) {
    return error("Up to 10 subtitle files can be added at once.");
  }
  return {};
}

}  // namespace zuvan
