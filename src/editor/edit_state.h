// The editor's managed state, one per process: the slot of the one running edit job, which
// the quit sequence cancels, and the one-entry probe cache.
//
// Lock order: `job` before `probe_cache`, and `job` before a job's `child` slot; never the
// other way round. The probe cache is never locked while a tool runs.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/guarded.h"
#include "editor/model/media_info.h"

namespace zuvan {

struct EditJob {
  std::atomic<bool> cancel{false};
  Guarded<std::optional<pid_t>> child;  // the editing tool running now
};

// A file's last-write time, to the nanosecond.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;

  friend bool operator==(const FileTime&, const FileTime&) = default;
};

// The last successful probe: the path as it was asked for, the file's last-write time read
// just before the probe, and what the probe found.
struct ProbeCacheEntry {
  std::string path;
  FileTime modified;
  MediaInfo info;
};

struct EditState {
  Guarded<std::shared_ptr<EditJob>> job;  // empty while no edit job runs
  Guarded<std::optional<ProbeCacheEntry>> probe_cache;
};

// Asks a job to stop: sets its cancel flag and kills its running tool. Does not wait.
void cancel_edit_job(EditJob& job);

}  // namespace zuvan
