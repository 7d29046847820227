// A save of kind "video": the kept stretches of the source with the chosen tracks, added
// subtitle files, rotation and silenced stretches, copied (only muted sound is re-encoded) into
// "{stem} (edited).{ext}".
#pragma once

#include "core/result.h"
#include "editor/jobs/edit_job.h"
#include "editor/model/edit_plan.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"
#include "editor/run/edit_tools.h"

namespace zuvan {

Result<EditResult> export_video(const EditTools& tools, EditJob& job, const ExportRequest& request,
                                const MediaInfo& media, const EditPlan& plan);

}  // namespace zuvan
