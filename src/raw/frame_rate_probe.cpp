#include "raw/frame_rate_probe.h"

#include <algorithm>
#include <vector>

#include "core/files.h"
#include "raw/parameter_sets.h"

namespace zuvan {

namespace {

// The first sequence parameter set after a start code in `head`: its payload, and whether it
// ends inside `head` (another start code follows it).
struct FoundSps {
  Bytes payload;
  bool whole = false;
};

std::optional<FoundSps> find_first_sps(Bytes head, RawKind kind) {
  const std::size_t header = kind == RawKind::H264 ? 1 : 2;
  std::size_t from = 0;
  while (const auto start = find_start_code(head, from)) {
    const std::size_t unit = *start + 3;
    from = unit;
    if (unit + header >= head.size()) continue;
    const Bytes nal = head.subspan(unit);
    const std::uint8_t type = kind == RawKind::H264 ? h264_nal_type(nal) : hevc_nal_type(nal);
    if (type != (kind == RawKind::H264 ? kH264Sps : kHevcSps)) continue;
    const auto end = find_start_code(head, unit);
    const std::size_t stop = end.value_or(head.size());
    return FoundSps{head.subspan(unit + header, stop - (unit + header)), end.has_value()};
  }
  return std::nullopt;
}

std::optional<FrameRate> sps_frame_rate(Bytes payload, RawKind kind) {
  if (kind == RawKind::Hevc) return parse_hevc_sps(payload);
  const auto sps = parse_h264_sps(payload);
  return sps ? sps->fps : std::nullopt;
}

// The first read of the probe: the set stands at a stream's very start as a rule, and a read
// of the whole 4 MiB at every open of a stream costs more than the open itself.
constexpr std::size_t kFirstProbeRead = 64 << 10;

}  // namespace

std::optional<FrameRate> first_sps_frame_rate(Bytes head, RawKind kind) {
  const auto sps = find_first_sps(head, kind);
  return sps ? sps_frame_rate(sps->payload, kind) : std::nullopt;
}

std::optional<FrameRate> probe_raw_frame_rate(const std::filesystem::path& path, RawKind kind) {
  auto file = InputFile::open(path);
  if (!file) return std::nullopt;
  // The head is read in growing steps until its first set is whole in it: what is found is
  // what one read of kRawProbeBytes would find.
  std::vector<std::uint8_t> head;
  for (std::size_t want = kFirstProbeRead;; want = std::min(want * 4, kRawProbeBytes)) {
    const std::size_t have = head.size();
    head.resize(want);
    const auto n = file->read_full(head.data() + have, want - have);
    if (!n) return std::nullopt;
    head.resize(have + *n);
    const bool all = head.size() < want || want == kRawProbeBytes;
    const auto sps = find_first_sps(head, kind);
    if (sps && (sps->whole || all)) return sps_frame_rate(sps->payload, kind);
    if (all) return std::nullopt;
  }
}

}  // namespace zuvan
