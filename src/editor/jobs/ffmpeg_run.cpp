#include "editor/jobs/ffmpeg_run.h"

#include <algorithm>

#include "core/numbers.h"
#include "core/utf8.h"
#include "editor/model/save_progress.h"
#include "editor/model/tool_failure.h"
#include "editor/run/tool_process.h"

namespace zuvan {

Status run_ffmpeg(EditJob& job, const std::filesystem::path& ffmpeg, std::vector<std::string> args,
                  double run_seconds) {
  if (job.cancel.load()) return cancelled_error();
  ZUVAN_CHECK(check_sources(job.sources));
  const double offset = job.done.copy();
  const double span = std::max(run_seconds, 0.0);
  ToolRun run;
  run.program = ffmpeg;
  run.args = ffmpeg_prefix();
  run.args.insert(run.args.end(), std::make_move_iterator(args.begin()),
                  std::make_move_iterator(args.end()));
  // Every line is read, whatever it holds, so that ffmpeg never writes into a closed pipe.
  run.on_line = [&](std::string_view line) {
    if (const auto seconds = progress_seconds(line)) {
      job.progress(run_fraction(*seconds, span, offset, job.total));
    }
  };
  run.cancel = &job.cancel;
  run.child = &job.child;
  ZUVAN_TAKE(outcome, run_tool(run));
  if (outcome.end == ToolOutcome::End::Cancelled || job.cancel.load()) return cancelled_error();
  // A source replaced or deleted while the tool read it is the cause, whatever the tool said.
  ZUVAN_CHECK(check_sources(job.sources));
  // Bytes that are not UTF-8 (a character cut at the kept limit, say) are replaced, as for
  // ffprobe, so that the tool's last line still reaches the user.
  const std::string errors = utf8::to_valid(outcome.errors);
  // ffmpeg ends with 0 when it could not finish writing its output (a full disk): the file is
  // cut short, and only its error output tells.
  if (!outcome.succeeded() || reports_write_failure(errors)) {
    return error(describe_tool_failure(errors));
  }
  job.done.set(offset + span);
  job.progress(numbers::clamp((offset + run_seconds) / job.total, 0, 1));
  return {};
}

}  // namespace zuvan
