// The JSON form of "player://edit": state, kind, progress, then the result only when there
// is one and the error only when there is one (never written as null).
#pragma once

#include <string>
#include <vector>

#include "core/json_record.h"
#include "editor/model/edit_records.h"

namespace zuvan {

std::string edit_event_json(const EditEvent& event);

// The keys of EditEvent and EditResult, for the native side's report.
std::vector<json::RecordKeys> edit_event_record_keys();

}  // namespace zuvan
