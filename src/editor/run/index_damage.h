// Packets that an MP4 file's index points at but that can't hold what it says: entries of no
// bytes, or whose bytes lie before any packet can or are claimed by another entry too (a damaged
// sample size or chunk offset table). Bytes past the file's end are a file cut off, not counted.
// Read from the index alone, without reading the media data, so that a plan can say what of the
// kept parts the source itself can't give whole.
#pragma once

#include "core/result.h"
#include "editor/model/media_info.h"
#include "editor/model/track_spans.h"
#include "editor/run/edit_tools.h"
#include "editor/run/tool_process.h"

namespace zuvan {

// The damaged entries of `info`'s index, on the file's own time line (its start taken off),
// read on the opening the answer or save holds where it holds one. Only MP4-family files index
// every packet; other files, and tools without the in-process library, have none.
Result<DamagedEntries> damaged_index_entries(const EditTools& tools, const MediaInfo& info,
                                             const ToolLimits& limits = {});

}  // namespace zuvan
