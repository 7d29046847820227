// The frame rate a raw stream declares in its first sequence parameter set.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "raw/frame_rate.h"
#include "raw/nal_units.h"
#include "raw/raw_kind.h"

namespace zuvan {

// How much of the file's head the probe reads.
inline constexpr std::size_t kRawProbeBytes = 4 << 20;

// The rate of the first sequence parameter set in the first 4 MiB of the file. None when the
// file can't be opened or read, the head holds no such set, or the first one declares no
// usable rate (a later set is not looked at).
std::optional<FrameRate> probe_raw_frame_rate(const std::filesystem::path& path, RawKind kind);

// The same over bytes already read.
std::optional<FrameRate> first_sps_frame_rate(Bytes head, RawKind kind);

}  // namespace zuvan
