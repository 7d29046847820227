// Reading the packets of a file's moving-picture and sound tracks with their times and sizes,
// without decoding them: in this process through FFmpeg's demuxing library, or by ffprobe where
// the tools have no library (both give the same records).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/model/edit_plan.h"
#include "editor/model/media_info.h"
#include "editor/model/packet_match.h"
#include "editor/run/edit_tools.h"
#include "editor/run/tool_process.h"

namespace zuvan {

// Whether a reading also puts the first picture of the file's first video track through its
// decoder (FilePackets::first_picture): it must come out whole as a key frame. Pictures the file
// hides are decoded all the same: the first of them is the key frame the others are decoded
// from. A codec the library can't decode is not judged.
enum class PictureCheck : bool { None, First };

// The packets of `path` on its time line from `origin` (the file's start as its probe gives it)
// that fall in `windows` (in order, apart; none: the whole file), with where each track's
// index says it ends. An MPEG program stream is read with generated presentation times, as the
// saves and listings read it.
Result<FilePackets> read_timed_packets(const EditTools& tools, const std::string& path,
                                       double origin, const std::vector<TimeRange>& windows,
                                       const ToolLimits& limits = {},
                                       PictureCheck picture = PictureCheck::None);

// The packets of `path` that show where its tracks begin and end, on its time line from
// `origin`: in this process each track's first packets and those of the file's last seconds
// (further back where a track ends earlier; the last bytes of a file whose header gives no
// length), by ffprobe every packet. A file whose data stops before its index says ends where
// the data can be read.
Result<FilePackets> read_track_ends(const EditTools& tools, const std::string& path, double origin,
                                    const ToolLimits& limits = {},
                                    PictureCheck picture = PictureCheck::None);

// read_track_ends of a source (the same packets): where its opening reads an index of every
// packet (FormatTraits), on an opening with its streams read that `tools.held` then holds for
// the listings of the same answer or save, which would otherwise open the file again.
Result<FilePackets> read_source_track_ends(const EditTools& tools, const std::string& path,
                                           double origin, const ToolLimits& limits = {});

}  // namespace zuvan
