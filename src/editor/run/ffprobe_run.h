// One run of ffprobe for the editor, with every way it can fail turned into the user's text.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "editor/run/tool_process.h"

namespace zuvan {

// How a media path is given to the tools: absolute and behind "file:", so that a name that
// begins with "-" is not read as an option nor one with ":" as a protocol.
std::string tool_path_argument(std::string_view path);

// Runs ffprobe with `args`. With `on_line`, each line of its output goes there as it comes
// and the answer is empty; otherwise the answer is the whole output. Failures: "could not
// start the editing tool: {}", the sentence of describe_tool_failure for an unsuccessful
// end, "The editing tool took too long and was stopped." past the time limit, and
// "Cancelled." (of the cancelled kind) when the job's cancel flag stopped it.
Result<std::string> run_ffprobe_tool(const std::filesystem::path& ffprobe,
                                     std::vector<std::string> args,
                                     std::function<void(std::string_view)> on_line = nullptr,
                                     const ToolLimits& limits = {});

}  // namespace zuvan
