// The editor's managed state: the one running edit job, which the quit sequence cancels.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <optional>

#include "core/guarded.h"

namespace zuvan {

struct EditJob {
  std::atomic<bool> cancel{false};
  Guarded<std::optional<pid_t>> child;  // the editing tool running now
};

struct EditState {
  Guarded<std::shared_ptr<EditJob>> job;  // empty while no edit job runs
};

// Asks a job to stop: sets its cancel flag and kills its running tool. Does not wait.
void cancel_edit_job(EditJob& job);

}  // namespace zuvan
