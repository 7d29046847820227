// Telling a container-less H.264 or HEVC stream by its file name, and the frame rate its
// parameter sets declare.
#pragma once

#include <optional>
#include <string_view>

#include "raw/raw_stream.h"

namespace zuvan {

enum class RawKind { H264, Hevc };

// Judges the path by the extension of its file name alone (ASCII letters in any case):
// h264, x264, 264, avc and 26l give H.264; hevc, h265, x265 and 265 give HEVC. Reads
// nothing from disk.
std::optional<RawKind> raw_stream_kind(std::string_view path);

// The frame rate declared by the stream's first sequence parameter set. The parameter-set
// reader is not part of this version: no rate is known yet.
std::optional<FrameRate> probe_raw_frame_rate(std::string_view path, RawKind kind);

}  // namespace zuvan
