// Bringing a settings record into the ranges and lists the rest of the program relies on.
// The sanitisers never fail: whatever is out of bounds is replaced.
#pragma once

#include <string_view>

#include "settings/settings.h"

namespace zuvan {

void sanitize_settings(Settings& s);

// A usable engine name of an audio output: not empty, not "auto" (which means no
// preference), at most 512 bytes and free of C0 and C1 control characters.
bool valid_audio_device_name(std::string_view name);
void sanitize_sub_style(SubStyle& s);

}  // namespace zuvan
