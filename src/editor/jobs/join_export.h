// Several files joined into one by copying their streams one after another.
#pragma once

#include <vector>

#include "core/result.h"
#include "editor/jobs/edit_job.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"
#include "editor/run/edit_tools.h"

namespace zuvan {

// `inputs`: the source first, then the request's other files in their order. The files that
// join_layout names are rewrapped into the work folder first ("input-{n}.{ext}"), side by side,
// and joined in their place. The result is named after the first file, "{stem} (joined).{ext}".
// Failures: the number of files, the join check, the work folder, the rewraps, the list, the
// tool's run and the final move.
Result<EditResult> export_join(const EditTools& tools, EditJob& job, const ExportRequest& request,
                               const std::vector<MediaInfo>& inputs);

}  // namespace zuvan
