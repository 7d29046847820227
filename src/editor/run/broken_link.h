// A piece of HEVC video that starts at a CRA picture (an open GOP's key frame), made a clean
// start for a join. A decoder that goes on from the piece before would count the CRA's order on
// from that piece's pictures (x265's count wraps every 256 pictures, so it may fall behind
// them) and decode the pictures after it that refer to pictures before it. Marked as a broken
// link (BLA), the picture starts the count afresh, as an IDR picture does, and those pictures
// are not decoded. The mark is the NAL unit type in each of its slices' headers, one byte each,
// changed in place in the piece's file: the containers of pieces store the packets' bytes as
// they are, without checksums over them (Matroska pieces of HEVC are written without).
#pragma once

#include <filesystem>

#include "core/result.h"
#include "editor/run/demux_library.h"
#include "editor/run/tool_process.h"

namespace zuvan {

// Marks the first picture of the HEVC video of `piece` as a broken link where it is a CRA
// picture: BLA_W_RADL, or BLA_W_LP where pictures that refer to pictures before it (RASL)
// still follow it. Nothing changes for a piece that starts otherwise or holds no HEVC video.
Status mark_broken_link(const DemuxLibrary& lib, const std::filesystem::path& piece,
                        const ToolLimits& limits = {});

}  // namespace zuvan
