// A save of kind "audio": one sound track's kept stretches in a file of its own, copied, or
// re-encoded as AAC where a muted stretch lands in the result, as "{stem} (sound).{ext}".
#pragma once

#include <vector>

#include "core/result.h"
#include "editor/jobs/edit_job.h"
#include "editor/model/edit_plan.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"
#include "editor/run/edit_tools.h"

namespace zuvan {

Result<EditResult> export_audio(const EditTools& tools, EditJob& job, const ExportRequest& request,
                                const MediaInfo& source, const EditPlan& plan);

}  // namespace zuvan
