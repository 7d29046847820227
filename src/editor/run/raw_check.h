// Whether a container-less H.264 or HEVC stream holds pictures the tools can wrap.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"
#include "raw/raw_kind.h"

namespace zuvan {

// The editor's words for a raw stream the tools can't read.
std::string unrecognised_raw_stream_error();

// ffprobe, asked to read the file as `kind`, finds a picture size; otherwise (random bytes, an
// empty file, start codes alone, a file of another kind renamed) the answer is
// unrecognised_raw_stream_error().
Status check_raw_stream(const std::filesystem::path& ffprobe, const std::string& path,
                        RawKind kind);

}  // namespace zuvan
