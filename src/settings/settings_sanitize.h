// The checks behind the settings' ranges that are more than a range or a list of values.
#pragma once

#include <string_view>

#include "settings/settings.h"

namespace zuvan {

// A usable engine name of an audio output: not empty, not "auto" (which means no
// preference), at most 512 bytes and free of C0 and C1 control characters.
bool valid_audio_device_name(std::string_view name);

// A mini window rectangle the program can place: its size within
// 120x68 and 4000x4000, its position within 20000 pixels of the origin.
bool usable_mini_rect(const MiniRect& r);

}  // namespace zuvan
