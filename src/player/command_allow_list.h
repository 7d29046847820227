// The engine commands the page may send: an allow-list of command shapes with checked
// arguments, so that no page command reaches files, programs or scripts, and every number
// sent is a finite decimal. Which properties "set", "add" and "cycle" may change, and with
// what values, is their rows' word (engine/property_names.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace zuvan {

// Passes a shape on the allow-list; any other is refused with "command not allowed: " and the
// arguments joined by single blanks.
Status check_allowed_command(const std::vector<std::string>& args);

// A track argument: "no", "auto", or a decimal number from 1 to 4294967295 with an optional
// leading "+".
bool parse_track_arg(std::string_view text);

}  // namespace zuvan
