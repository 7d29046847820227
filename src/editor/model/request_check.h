// The checks a save runs on its request before any work: times, track choices, rotation and
// the number of added subtitle files, each with the sentence the user sees.
#pragma once

#include <vector>

#include "core/result.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"

namespace zuvan {

Status check_export_request(const ExportRequest& request, const std::vector<StreamInfo>& streams);

}  // namespace zuvan
