#include "raw/frame_rate_probe.h"

#include <vector>

#include "core/files.h"
#include "raw/parameter_sets.h"

namespace zuvan {

std::optional<FrameRate> first_sps_frame_rate(Bytes head, RawKind kind) {
  const std::size_t header = kind == RawKind::H264 ? 1 : 2;
  std::size_t from = 0;
  while (const auto start = find_start_code(head, from)) {
    const std::size_t unit = *start + 3;
    from = unit;
    if (unit + header >= head.size()) continue;
    const std::uint8_t type = kind == RawKind::H264 ? head[unit] & 0x1F : (head[unit] >> 1) & 0x3F;
    if (type != (kind == RawKind::H264 ? kH264Sps : kHevcSps)) continue;
    const std::size_t end = find_start_code(head, unit).value_or(head.size());
    const Bytes payload = head.subspan(unit + header, end - (unit + header));
    if (kind == RawKind::Hevc) return parse_hevc_sps(payload);
    const auto sps = parse_h264_sps(payload);
    return sps ? sps->fps : std::nullopt;
  }
  return std::nullopt;
}

std::optional<FrameRate> probe_raw_frame_rate(const std::filesystem::path& path, RawKind kind) {
  auto file = InputFile::open(path);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> head(kRawProbeBytes);
  const auto n = file->read_full(head.data(), head.size());
  if (!n) return std::nullopt;
  head.resize(*n);
  return first_sps_frame_rate(head, kind);
}

}  // namespace zuvan
