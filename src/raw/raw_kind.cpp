/*
 * Classifies a path as H.264 or HEVC from its extension alone, comparing it case-insensitively in
 * ASCII against two fixed lists.
 */
#include "raw/raw_kind.h"

#include <array>

#include "core/paths.h"
#include "core/text.h"

namespace zuvan {

std::optional<RawKind> raw_stream_kind(std::string_view path) {
  const auto ext = path_extension(path);
  // A path with no extension is of neither kind.
  if (!ext) return std::nullopt;
  static constexpr std::array<std::string_view, 5> kH264 = {"h264", "x264", "264", "avc", "26l"};
  static constexpr std::array<std::string_view, 4> kHevc = {"hevc", "h265", "x265", "265"};
  // The H.264 list is tried first; the two lists share no entry, so the order does not change the
  // result.
  for (auto name : kH264) {
    if (equals_ignore_ascii_case(*ext, name)) return RawKind::H264;
  }
  for (auto name : kHevc) {
    if (equals_ignore_ascii_case(*ext, name)) return RawKind::Hevc;
  }
  return std::nullopt;
}

std::optional<FrameRate> probe_raw_frame_rate(std::string_view, RawKind) {
  return std::nullopt;
}

}  // namespace zuvan
