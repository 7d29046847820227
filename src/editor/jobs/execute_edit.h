// The work of one save, by its kind.
#pragma once

#include <optional>
#include <vector>

#include "core/result.h"
#include "editor/jobs/edit_job.h"
#include "editor/model/edit_plan.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"
#include "editor/run/edit_tools.h"

namespace zuvan {

// Video and sound saves run their export with the plan the request's checks made (none: "no
// plan"); splits, joins (over `inputs`, the source first), GIFs and clips run their own flows.
Result<EditResult> execute_edit(const EditTools& tools, EditJob& job, const ExportRequest& request,
                                const MediaInfo& source, const std::optional<EditPlan>& plan,
                                const std::vector<MediaInfo>& inputs);

}  // namespace zuvan
