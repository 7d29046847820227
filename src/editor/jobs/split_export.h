// A video cut into parts at chosen points or into even parts, by copying its streams through
// the segment muxer; the parts are named after the video and numbered.
#pragma once

#include "core/result.h"
#include "editor/jobs/edit_job.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"
#include "editor/run/edit_tools.h"

namespace zuvan {

// Failures: the request's checks, a raw stream, the split points, the work folder, the tool's
// run, a run that wrote no part, and the parts' names (deliver_split_parts).
Result<EditResult> export_split(const EditTools& tools, EditJob& job, const ExportRequest& request,
                                const MediaInfo& source);

}  // namespace zuvan
