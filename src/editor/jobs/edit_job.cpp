/*
 * Holds the shared state of a running save and the ways other threads act on it. Progress goes
 * through a guarded record of the last event sent, and events are emitted only while the app
 * handle still lives. Setting the length also decides whether progress is indeterminate. A cancel
 * sets the flag, kills every recorded tool process and removes any folder registered for removal.
 */
#include "editor/jobs/edit_job.h"

#include <csignal>

#include "editor/model/edit_event.h"
#include "editor/model/save_progress.h"
#include "engine/events.h"
#include "shell/app_handle.h"

namespace zuvan {

void emit_edit_event(AppHandle& app, const EditEvent& event) {
  app.emit(events::kEdit, edit_event_json(event));
}

ProgressReporter::ProgressReporter(std::weak_ptr<AppHandle> app, ExportKind kind,
                                   bool indeterminate)
    : app_(std::move(app)), kind_(kind), indeterminate_(indeterminate) {}

void ProgressReporter::report_at(double fraction, Clock::time_point now) {
  last_.with([&](Sent& last) {
    // The check and the update run under one lock, so two reporters racing for the same moment
    // send one event, not two.
    if (!progress_due(now - last.at, last.fraction, fraction)) return;
    last = {now, fraction};
    if (auto app = app_.lock()) {
      emit_edit_event(*app, {EditJobState::Running, kind_, indeterminate_ ? -1 : fraction, {}, {}});
    }
  });
}

// A length of 0, below 0 or NaN makes !(length > 0) true, so progress shows -1; total never drops
// under 0.001 (0.0005 gives 0.001), so dividing by it stays finite.
EditJob::EditJob(std::weak_ptr<AppHandle> app, ExportKind kind, double length)
    : progress(std::move(app), kind, !(length > 0)), total(length > 0.001 ? length : 0.001) {}

void EditJob::set_length(double length) {
  progress.set_indeterminate(!(length > 0));
  total = length > 0.001 ? length : 0.001;
}

bool cancel_edit_job(EditJob& job) {
  job.cancel.exchange(true);
  const auto kill = [](const std::optional<pid_t>& pid) {
    if (pid) ::kill(*pid, SIGKILL);  // one that has already ended is fine
  };
  job.child.with(kill);
  for (auto& slot : job.beside)
    slot.with(kill);
  job.waiting.with(kill);
  // True only when a folder was registered, and it is removed while the lock is held.
  return job.removed_on_cancel.with([](const std::shared_ptr<WorkFolderRemoval>& folder) {
    if (!folder) return false;
    folder->remove();
    return true;
  });
}

Result<WorkFolder> open_work_folder(EditJob& job, std::string_view video_path) {
  ZUVAN_TAKE(folder, create_work_folder(video_path));
  // Recording the removal in job.work lets a later failure tell that the folder vanished.
  job.work.set(folder.removal());
  return folder;
}

}  // namespace zuvan
