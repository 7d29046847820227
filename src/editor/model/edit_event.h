// The JSON form of "player://edit": state, kind, progress, then the result only when there
// is one and the error only when there is one (never written as null).
#pragma once

#include <string>

#include "editor/model/edit_records.h"

namespace zuvan {

std::string edit_event_json(const EditEvent& event);

}  // namespace zuvan
