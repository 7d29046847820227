#include "editor/edit_state.h"

#include <csignal>

namespace zuvan {

void cancel_edit_job(EditJob& job) {
  job.cancel.exchange(true);
  job.child.with([](const std::optional<pid_t>& pid) {
    if (pid) ::kill(*pid, SIGKILL);  // one that has already ended is fine
  });
}

}  // namespace zuvan
