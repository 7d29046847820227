// The one sentence a failed run of an editing tool becomes for the user, read from the
// tool's error output.
#pragma once

#include <string>
#include <string_view>

namespace zuvan {

// Known causes (a track the container can't hold, a full disk, no permission, a damaged
// file) give their sentence; otherwise "The editing tool stopped: " and the last line of the
// output (its media paths without the tools' "file:" prefix, a very long line shortened), or
// "The editing tool stopped unexpectedly." when it said nothing. Never fails.
std::string describe_tool_failure(std::string_view error_output);

}  // namespace zuvan
