/*
 * Builds the path argument the tools take and runs ffprobe, turning each way its run ends into a
 * Result. The order of checks is cancelled, then timed out, then unsuccessful, then the output,
 * which is empty when lines went to on_line.
 */
#include "editor/run/ffprobe_run.h"

#include "core/paths.h"
#include "core/utf8.h"
#include "editor/model/tool_failure.h"
#include "editor/run/tool_process.h"

namespace zuvan {

std::string tool_path_argument(std::string_view path) {
  return "file:" + absolute_path(path);
}

Result<std::string> run_ffprobe_tool(const std::filesystem::path& ffprobe,
                                     std::vector<std::string> args,
                                     std::function<void(std::string_view)> on_line,
                                     const ToolLimits& limits) {
  ToolRun run;
  run.program = ffprobe;
  run.args = std::move(args);
  run.on_line = std::move(on_line);
  run.limit_by(limits);
  ZUVAN_TAKE(outcome, run_tool(run));
  // Cancellation and timeout are checked before success, because a killed run would otherwise be
  // reported through its error output.
  if (outcome.end == ToolOutcome::End::Cancelled) return cancelled_error();
  if (outcome.end == ToolOutcome::End::TimedOut) {
    return error("The editing tool took too long and was stopped.");
  }
  // The tool's error output is made valid UTF-8 before describe_tool_failure builds the user's
  // sentence from it.
  if (!outcome.succeeded()) return error(describe_tool_failure(utf8::to_valid(outcome.errors)));
  return std::move(outcome.output);
}

}  // namespace zuvan
