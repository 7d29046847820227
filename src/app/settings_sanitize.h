// Bringing a settings record into the ranges and lists the rest of the program relies on.
// The sanitisers never fail: whatever is out of bounds is replaced.
#pragma once

#include "app/settings.h"

namespace zuvan {

void sanitize_settings(Settings& s);
void sanitize_sub_style(SubStyle& s);

}  // namespace zuvan
