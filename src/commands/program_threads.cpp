/*
 * Stops the program's thread groups in turn against one shared deadline and gathers the names of
 * the threads that had not ended by then; a group slow to join leaves less time to the groups
 * after it.
 */
#include "commands/program_threads.h"

#include "commands/dispatcher.h"
#include "editor/edit_state.h"
#include "editor/jobs/export_intake.h"
#include "engine/player_state.h"
#include "shell/app_handle.h"

namespace zuvan {

namespace {

void stop_and_collect(ThreadOwner& owner, std::chrono::steady_clock::time_point deadline,
                      std::vector<std::string>& running) {
  owner.request_stop();
  for (auto& name : owner.join_until(deadline))
    running.push_back(std::move(name));
}

}  // namespace

std::vector<std::string> stop_program_threads(AppHandle& app,
                                              std::chrono::steady_clock::time_point deadline) {
  std::vector<std::string> running;
  if (auto edit = app.states().edit.copy()) {
    cancel_export(*edit);
    stop_and_collect(edit->threads, deadline, running);
  }
  if (auto player = app.states().player.copy())
    stop_and_collect(player->threads, deadline, running);
  // Unfinished command tasks are reported under the single name "command".
  if (!wait_for_command_tasks(deadline)) running.emplace_back("command");
  stop_and_collect(app.threads(), deadline, running);
  return running;
}

}  // namespace zuvan
