// The running save: its cancel flag, the slot of the editing tool it runs now (where a cancel
// can kill it), and its progress, which reaches the page as throttled "player://edit" events.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/guarded.h"
#include "editor/jobs/source_watch.h"
#include "editor/jobs/work_folder.h"
#include "editor/model/edit_records.h"

namespace zuvan {

class AppHandle;

// Sends "player://edit" with the event's JSON to every web view; a failed emit is dropped.
void emit_edit_event(AppHandle& app, const EditEvent& event);

// Turns fractions done into "running" events: the first call always sends, then at most one
// event per 150 ms unless the fraction rose by 0.02 or reached 1. A job whose length can't be
// known sends -1.
class ProgressReporter {
 public:
  using Clock = std::chrono::steady_clock;

  ProgressReporter() = default;  // sends nothing
  ProgressReporter(std::weak_ptr<AppHandle> app, ExportKind kind, bool indeterminate);
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  void operator()(double fraction) { report_at(fraction, Clock::now()); }
  void report_at(double fraction, Clock::time_point now);

  ExportKind kind() const { return kind_; }
  bool indeterminate() const { return indeterminate_; }
  // Before the first report only (the job's length is known once its request is checked).
  void set_indeterminate(bool on) { indeterminate_ = on; }

 private:
  struct Sent {
    Clock::time_point at;
    double fraction = -1;
  };

  std::weak_ptr<AppHandle> app_;
  ExportKind kind_ = ExportKind::Video;
  bool indeterminate_ = false;
  Guarded<Sent> last_{Sent{Clock::now() - std::chrono::seconds(1), -1}};
};

struct EditJob {
  EditJob() = default;
  // `length`: the job's whole length in seconds; 0 or less (or not a number) when it can't be
  // known, and the progress then shows -1.
  EditJob(std::weak_ptr<AppHandle> app, ExportKind kind, double length);

  // Sets the length as the constructor does; only before the job's work starts.
  void set_length(double length);

  // Tools a job runs beside the one in `child` at most (pieces cut together).
  static constexpr std::size_t kBesideTools = 3;

  std::atomic<bool> cancel{false};
  Guarded<std::optional<pid_t>> child;                             // the editing tool running now
  std::array<Guarded<std::optional<pid_t>>, kBesideTools> beside;  // tools running beside it
  // A tool started before the runs whose outputs it reads, waiting for them (a join that reads
  // its pieces once they are cut).
  Guarded<std::optional<pid_t>> waiting;
  ProgressReporter progress;
  Guarded<double> done;  // seconds of `total` that the finished tool runs covered
  double total = 0.001;  // at least 0.001
  // The files the job reads, as they were when its request was checked; set before its work
  // starts, read by every tool run.
  std::vector<WatchedSource> sources;
  // The work folder that a cancel removes at once, while a run goes on that can't be stopped at
  // once (the engine of a GIF or clip ends its run before it stops): set by the flow while
  // such a run may write there, emptied before its result is moved out.
  Guarded<std::shared_ptr<WorkFolderRemoval>> removed_on_cancel;
  // The save's work folder once it was made (open_work_folder): a failed save whose folder
  // someone deleted on the way says so, whatever step met the loss first.
  Guarded<std::shared_ptr<WorkFolderRemoval>> work;
};

// create_work_folder for the job's save, kept in `job.work`.
Result<WorkFolder> open_work_folder(EditJob& job, std::string_view video_path);

// Asks a job to stop: sets its cancel flag, kills its running tools and removes the work
// folder in `removed_on_cancel`. Does not wait. True when it removed that folder: then nothing
// the job made is left for its thread to remove, however long its run takes to end.
bool cancel_edit_job(EditJob& job);

}  // namespace zuvan
