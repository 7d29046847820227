#include "editor/jobs/ffmpeg_run.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "core/numbers.h"
#include "core/run_together.h"
#include "core/utf8.h"
#include "editor/model/save_progress.h"
#include "editor/model/tool_failure.h"
#include "editor/run/tool_process.h"

namespace zuvan {

namespace {

// One run with its id in `slot`, handing the seconds written so far to `on_seconds`; its
// standard input is `input` when one is given.
Status run_one(EditJob& job, const std::filesystem::path& ffmpeg, std::vector<std::string> args,
               Guarded<std::optional<pid_t>>& slot,
               const std::function<void(double seconds)>& on_seconds, int input = -1) {
  if (job.cancel.load()) return cancelled_error();
  ZUVAN_CHECK(check_sources(job.sources));
  ToolRun run;
  run.program = ffmpeg;
  run.args = ffmpeg_prefix();
  run.args.insert(run.args.end(), std::make_move_iterator(args.begin()),
                  std::make_move_iterator(args.end()));
  // Every line is read, whatever it holds, so that ffmpeg never writes into a closed pipe.
  run.on_line = [&](std::string_view line) {
    if (const auto seconds = progress_seconds(line)) on_seconds(*seconds);
  };
  // The refusals of a join whose list keeps the tool from probing its pieces are no fault,
  // and may be many: they are kept neither as its words nor in place of a real error.
  RefusedDecoderLines refused;
  run.drops_error_line = [&](std::string_view line) { return refused.drop(line); };
  run.cancel = &job.cancel;
  run.child = &slot;
  run.input = input;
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
  return {};
}

}  // namespace

Status run_ffmpeg(EditJob& job, const std::filesystem::path& ffmpeg, std::vector<std::string> args,
                  double run_seconds) {
  return run_ffmpeg_outputs(job, ffmpeg, std::move(args), run_seconds, run_seconds);
}

Status run_ffmpeg_outputs(EditJob& job, const std::filesystem::path& ffmpeg,
                          std::vector<std::string> args, double run_seconds, double longest) {
  const double offset = job.done.copy();
  const double span = std::max(run_seconds, 0.0);
  const double scale = longest > 0 ? span / longest : 1.0;
  ZUVAN_CHECK(run_one(job, ffmpeg, std::move(args), job.child, [&](double seconds) {
    job.progress(run_fraction(seconds * scale, span, offset, job.total));
  }));
  job.done.set(offset + span);
  job.progress(numbers::clamp((offset + run_seconds) / job.total, 0, 1));
  return {};
}

Status run_ffmpeg_waiting(EditJob& job, const std::filesystem::path& ffmpeg,
                          std::vector<std::string> args, double run_seconds, int input) {
  const double span = std::max(run_seconds, 0.0);
  // The runs it waits for add their share to `done` before it writes anything.
  std::optional<double> offset;
  ZUVAN_CHECK(run_one(
      job, ffmpeg, std::move(args), job.waiting,
      [&](double seconds) {
        if (!offset) offset = job.done.copy();
        job.progress(run_fraction(seconds, span, *offset, job.total));
      },
      input));
  const double before = offset ? *offset : job.done.copy();
  job.done.set(before + span);
  job.progress(numbers::clamp((before + span) / job.total, 0, 1));
  return {};
}

std::size_t runs_together() {
  return std::min(core_count(), EditJob::kBesideTools + 1);
}

Status run_ffmpeg_together(EditJob& job, const std::filesystem::path& ffmpeg,
                           std::vector<std::vector<std::string>> args,
                           const std::vector<double>& run_seconds) {
  const std::size_t n = args.size();
  const double offset = job.done.copy();
  std::vector<double> spans(n, 0.0);
  double whole = 0;
  for (std::size_t i = 0; i < n && i < run_seconds.size(); ++i)
    whole += spans[i] = std::max(run_seconds[i], 0.0);
  // What each run has written, within its share; the job's progress is their sum, reported
  // under the lock so that a smaller sum never follows a larger one.
  Guarded<std::vector<double>> written{std::vector<double>(n, 0.0)};
  const auto report = [&](std::size_t i, double seconds) {
    written.with([&](std::vector<double>& w) {
      w[i] = std::max(w[i], numbers::clamp(seconds, 0, spans[i]));
      double sum = 0;
      for (const double x : w)
        sum += x;
      job.progress(numbers::clamp((offset + sum) / job.total, 0, 1));
    });
  };
  // Worker 0 is this thread, whose run is in the job's own slot; the others use the slots
  // beside it.
  ZUVAN_CHECK(
      run_together(n, runs_together(), "the save stopped", [&](std::size_t i, std::size_t worker) {
        return run_one(job, ffmpeg, std::move(args[i]),
                       worker == 0 ? job.child : job.beside[worker - 1],
                       [&](double seconds) { report(i, seconds); });
      }));
  job.done.set(offset + whole);
  job.progress(numbers::clamp((offset + whole) / job.total, 0, 1));
  return {};
}

}  // namespace zuvan
