// Which container-less H.264/HEVC stream a path names, judged by its file name alone.
#pragma once

#include <optional>
#include <string_view>

namespace zuvan {

enum class RawKind { H264, Hevc };

// The kind of raw stream the path's extension names (ASCII letters in any case): "264",
// "avc", "26l", "h264", "x264" for H.264; "265", "hevc", "h265", "x265" for HEVC. A name
// without an extension, one whose only dot is its first character, one ending in a dot and
// any other extension give none. Nothing is read from disk.
std::optional<RawKind> raw_stream_kind(std::string_view path);

}  // namespace zuvan
