// Packets that an MP4 file's index points at but that can't hold what it says: entries of no
// bytes, or whose bytes lie before any packet can or are claimed by another entry too (a damaged
// sample size or chunk offset table). Bytes past the file's end are a file cut off, not counted.
// Read from the index alone, without reading the media data, so that a plan can say what of the
// kept parts the source itself can't give whole.
#pragma once

#include <cstddef>
#include <vector>

#include "core/result.h"
#include "editor/model/edit_plan.h"
#include "editor/model/media_info.h"
#include "editor/run/edit_tools.h"
#include "editor/run/tool_process.h"

namespace zuvan {

struct IndexDamage {
  std::size_t pictures = 0;  // of the first real video track
  std::size_t sound = 0;     // of every sound track

  friend bool operator==(const IndexDamage&, const IndexDamage&) = default;
};

// The damaged entries of `info`'s index that fall in `segments` (on the file's own time line,
// its start taken off). Only MP4-family files index every packet; other files, and tools
// without the in-process library, have none counted.
Result<IndexDamage> damaged_index_entries(const EditTools& tools, const MediaInfo& info,
                                          const std::vector<PlanSegment>& segments,
                                          const ToolLimits& limits = {});

}  // namespace zuvan
