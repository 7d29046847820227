#include "editor/jobs/export_intake.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "core/caught.h"
#include "core/paths.h"
#include "core/system_error.h"
#include "editor/jobs/execute_edit.h"
#include "editor/model/clip_encoding.h"
#include "editor/model/edit_path.h"
#include "editor/model/join_check.h"
#include "editor/model/output_names.h"
#include "editor/model/split_save.h"
#include "editor/model/tool_failure.h"
#include "editor/run/edit_tools.h"
#include "editor/run/join_inputs.h"
#include "editor/run/key_frame_list.h"
#include "editor/run/media_probe.h"
#include "editor/run/raw_duration.h"
#include "engine/player_hooks.h"
#include "engine/player_state.h"
#include "shell/app_handle.h"

namespace zuvan {

namespace {

// A probe of the checks that hangs must not keep the job slot claimed for good.
constexpr std::chrono::minutes kCheckToolLimit{5};

constexpr const char* kClosing = "Zuvan is closing, so the save was not started.";

// What the checks hand to the job.
struct Checked {
  MediaInfo source;
  std::optional<EditPlan> plan;
  std::vector<MediaInfo> inputs;  // a join's files, the source first
  double total = 0;               // the job's whole length in seconds
};

// The probe of a file the job will read, with the file as it was just before the probe.
Result<MediaInfo> probe_source(EditState& state, const EditTools& tools, const std::string& path,
                               const ToolLimits& limits, EditJob& job) {
  auto watched = watch_source(path);
  ZUVAN_TAKE(info, probe_cached(state, tools, path, limits));
  // Gone before the probe and back after it: the file as it is now.
  if (!watched) watched = watch_source(path);
  if (!watched) return std::move(watched).take_error();
  job.sources.push_back(std::move(*watched));
  return info;
}

// The checks of the request; their tool runs stop when the job is cancelled.
Result<Checked> check_request(EditState& state, PlayerState& player, const EditTools& tools,
                              const ExportRequest& request, EditJob& job) {
  ToolLimits limits(kCheckToolLimit);
  limits.cancel = &job.cancel;
  limits.child = &job.child;
  ZUVAN_TAKE(source, probe_source(state, tools, request.path, limits, job));
  Checked checked{source, std::nullopt, {}, source.duration};
  switch (request.kind) {
    case ExportKind::Video:
    case ExportKind::Audio: {
      if (request.kind == ExportKind::Video && source.raw) {
        if (!request.ops.empty() || request.rotate != 0 || !request.add_subs.empty()) {
          return error(raw_change_error());
        }
        const double d = raw_stream_duration(player, request.path).value_or(0);
        checked.plan = EditPlan{{{0, d, 0}}, {}, {}, d, d, true};
        checked.total = d;
        break;
      }
      ZUVAN_TAKE(plan, plan_cuts(state, tools, source, request.ops,
                                 request.kind == ExportKind::Audio, limits));
      checked.total = plan.output_duration;
      checked.plan = std::move(plan);
      break;
    }
    case ExportKind::Split: {
      // The job plans the points again; here a bad split is refused before it starts.
      ZUVAN_CHECK(check_splittable(source));
      ZUVAN_TAKE(points, plan_split_points(request, source.duration));
      (void)points;
      break;
    }
    case ExportKind::Join: {
      checked.inputs.push_back(source);
      for (const auto& path : request.join) {
        ZUVAN_TAKE(input, probe_source(state, tools, path, limits, job));
        checked.inputs.push_back(std::move(input));
      }
      auto layout = join_layout(checked.inputs, request.format);
      if (!layout) return error(join_incompatible_error(layout.error()));
      ZUVAN_TAKE(hidden, check_hidden_starts(tools, checked.inputs, *layout, limits));
      if (hidden) return error(join_incompatible_error(*hidden));
      checked.total = join_run_seconds(checked.inputs, *layout);
      break;
    }
    case ExportKind::Gif:
    case ExportKind::Clip:
      if (!request.clip) return error("Mark a start and an end for the clip first.");
      ZUVAN_CHECK(check_clip_options(*request.clip, request.kind == ExportKind::Gif, source));
      break;
  }
  return checked;
}

EditEvent final_event(ExportKind kind, const Result<EditResult>& outcome, bool cancelled) {
  if (outcome) return {EditJobState::Done, kind, 1, outcome.value(), std::nullopt};
  if (cancelled || outcome.error_kind() == ErrorKind::Cancelled) {
    return {EditJobState::Cancelled, kind, 0, std::nullopt, std::nullopt};
  }
  // The system's words for a full disk (a list or a copy that could not be written) become
  // the one sentence the tools' failures give.
  if (says_disk_full(outcome.error())) {
    return {EditJobState::Failed, kind, 0, std::nullopt, disk_full_error()};
  }
  return {EditJobState::Failed, kind, 0, std::nullopt, outcome.error()};
}

// Whether a failure tells of a file of the save's work folder that is no longer there: a tool
// or a step that names the folder and found nothing, or a move out of it that found nothing
// (the file to move, or the folder to move it to). The save never removes its own files while
// a step runs, so someone else deleted them: the folder is being deleted, whose entries go one
// by one (the folder itself and the source may still be there a moment after the step failed).
bool tells_lost_work_file(std::string_view failure, const std::filesystem::path& work_dir) {
  const std::string missing = system_error_text(ENOENT);
  const bool names_work_folder = failure.find(work_dir.filename().string()) != std::string::npos;
  return (names_work_folder && failure.find("No such file or directory") != std::string::npos) ||
         failure == result_save_error(missing) || failure == part_save_error(missing);
}

// The failure of a save, once it ended, in the program's words when the save's folders tell
// its cause: the work folder deleted (its folder's or the source's sentence: "moved or
// deleted"), or the folder the results go to no longer taking new files (its sentence). Any
// other failure keeps its words, without the work folder's path, which is nobody's business.
std::string failure_in_words(EditJob& job, const ExportRequest& request, std::string failure) {
  const auto work = job.work.copy();
  if (!work) return failure;
  const auto out = work->work_dir().parent_path();
  if (work->vanished() || tells_lost_work_file(failure, work->work_dir())) {
    const auto source_folder = std::filesystem::path(absolute_path(request.path)).parent_path();
    if (out == source_folder) return source_changed_error(request.path, true);
    return moved_folder_error(out.string());
  }
  if (refuses_new_entries(out)) return unwritable_folder_error(out.string());
  const std::string hidden = work->work_dir().string() + "/";
  for (auto at = failure.find(hidden); at != std::string::npos; at = failure.find(hidden, at))
    failure.erase(at, hidden.size());
  return failure;
}

// The job thread's body: the work, the folder's file list when something was written, the
// file held for the save closed, the slot emptied, then the final event.
void run_edit_job(const std::shared_ptr<AppHandle>& app, const std::shared_ptr<PlayerState>& player,
                  const std::shared_ptr<EditJob>& job, const ExportRequest& request,
                  const Checked& checked, const EditTools& tools, HeldInput::Use& use) {
  Result<EditResult> outcome = error("the save stopped");
  try {
    outcome = execute_edit(tools, *job, request, checked.source, checked.plan, checked.inputs);
  } catch (const std::exception& e) {
    outcome = error(std::string("the save stopped: ") + e.what());
  } catch (...) {
    log_caught("the save stopped");
  }
  if (outcome) {
    try {
      player->hooks.load()->files_written(*player);
    } catch (...) {
      log_caught("the files beside the saved one were not listed again");
    }
  }
  // A source moved or deleted on the way (its folder deleted with the work folder in it) is the
  // cause of any failure, whatever step met it first: a list the program writes, a probe; so is
  // the work folder deleted, or the results' folder turned read-only.
  if (!outcome && outcome.error_kind() != ErrorKind::Cancelled) {
    if (Status sources = check_sources(job->sources); !sources) {
      outcome = std::move(sources).take_error();
    } else {
      outcome = error(failure_in_words(*job, request, outcome.error()));
    }
  }
  const EditEvent event = final_event(request.kind, outcome, job->cancel.load());
  job->work.set(nullptr);
  use.end();  // the source is let go before the page hears that the save ended
  if (auto state = app->states().edit.copy()) state->job.set(nullptr);
  emit_edit_event(*app, event);
}

}  // namespace

Status start_export(const std::shared_ptr<AppHandle>& app, EditState& state,
                    const std::shared_ptr<PlayerState>& player, ExportRequest request) {
  // The file the checks open is held for the save's listings until the save ends.
  auto use = std::make_shared<HeldInput::Use>(state.held_input);
  ZUVAN_TAKE(tools, find_edit_tools(state.held_input));
  const ExportKind kind = request.kind;
  auto job = std::make_shared<EditJob>(app, kind, 0);
  {
    auto slot = state.job.lock();
    if (*slot) return error("Another save is still running. Wait for it, or cancel it.");
    // The quit cancels only a job it finds; one registered after it looked would run on.
    if (player->quitting) return error(kClosing);
    *slot = job;
  }
  // The slot stays claimed but unlocked while the request is checked, which runs ffprobe on
  // every input and may take minutes: a cancel or the quit finds the job at once and stops its
  // probes. The page hears that the save runs before that wait.
  emit_edit_event(*app, {EditJobState::Running, kind, -1, std::nullopt, std::nullopt});
  auto checked = check_request(state, *player, tools, request, *job);
  const bool cancelled =
      job->cancel.load() || (!checked && checked.error_kind() == ErrorKind::Cancelled);
  if (cancelled || !checked || player->quitting) {
    state.job.set(nullptr);  // only this job can be there
    if (cancelled) {
      emit_edit_event(*app, {EditJobState::Cancelled, kind, 0, std::nullopt, std::nullopt});
      return {};
    }
    if (!checked) return std::move(checked).take_error();
    return error(kClosing);
  }
  job->set_length(checked->total);
  emit_edit_event(*app, {EditJobState::Running, kind, job->progress.indeterminate() ? -1.0 : 0.0,
                         std::nullopt, std::nullopt});
  const Status started = state.threads.start(
      "edit-job", [app, player, job, request = std::move(request), checked = std::move(*checked),
                   tools, state = &state, use](std::stop_token) {
        try {
          run_edit_job(app, player, job, request, checked, tools, *use);
        } catch (...) {
          log_caught("the save's thread failed");
          // Whatever went wrong, the slot must not keep the job, nor the file its source.
          use->end();
          state->job.set(nullptr);
        }
      });
  if (!started) {
    use->end();
    state.job.set(nullptr);
    emit_edit_event(*app, {EditJobState::Failed, kind, 0, std::nullopt,
                           "could not start the save: " + started.error()});
  }
  return {};
}

void cancel_export(EditState& state) {
  state.job.with([](const std::shared_ptr<EditJob>& job) {
    if (job) cancel_edit_job(*job);
  });
}

}  // namespace zuvan
