// The desktop's settings of default applications, opened where the running desktop
// (XDG_CURRENT_DESKTOP) is one whose settings program is known.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace zuvan {

// The program and arguments that open the default-applications settings of the first
// desktop named in `current_desktops` (XDG_CURRENT_DESKTOP: names separated by ":") that has
// known ones; none when no named desktop has.
std::optional<std::vector<std::string>> default_apps_command(std::string_view current_desktops);

// Starts that program for the running desktop without waiting for it. Fails when the desktop
// is unknown or the program cannot be started.
Status open_default_apps_settings();

}  // namespace zuvan
