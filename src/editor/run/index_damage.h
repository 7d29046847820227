// Packets that a source can't give whole, so that a plan can say what of the kept parts the
// source itself can't give: in an MP4 file, entries of its index of no bytes, or whose bytes lie
// before any packet can or are claimed by another entry too (a damaged sample size or chunk
// offset table; bytes past the file's end are a file cut off, not counted), read from the index
// alone; in MPEG-TS and Matroska files, which index no packet, the packets their reader finds
// damaged and the stretches where their data is missing, read from every packet's header.
#pragma once

#include "core/result.h"
#include "editor/model/media_info.h"
#include "editor/model/track_spans.h"
#include "editor/run/edit_tools.h"
#include "editor/run/tool_process.h"

namespace zuvan {

// The damaged entries of `info`'s source, on the file's own time line (its start taken off),
// an MP4's index read on the opening the answer or save holds where it holds one. Other file
// types, and tools without the in-process library, have none.
Result<DamagedEntries> damaged_index_entries(const EditTools& tools, const MediaInfo& info,
                                             const ToolLimits& limits = {});

}  // namespace zuvan
