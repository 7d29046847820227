// The page's commands: recognising a name and running its body as a task.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "commands/command_call.h"

namespace zuvan {

// Every command name, in the order of the command table.
extern const std::span<const std::string_view> kCommandNames;

// The arguments of the command `name` as its row names them, in the order its body reads them;
// none for a name that is no command.
std::span<const ArgSpec> command_args(std::string_view name);

// On the UI thread: when `call.name` is one of the commands, starts its body as a task (which
// answers through `call.reply` exactly once) and gives true; otherwise gives false and the
// call is left unanswered for the shell (see command_not_found).
bool dispatch_command(Call call);

// The shell's answer to a name that is none of the commands.
std::string command_not_found(std::string_view name);

// How many command bodies run at once: the player's commands, and apart from them those that run
// the editing tools (edit_info, edit_plan, edit_join_check, edit_export). Further calls wait for a
// worker in the order they came.
inline constexpr std::size_t kCommandWorkers = 16;
std::size_t tool_command_workers();

// Waits, at most until `deadline`, until no command body is queued or running and the workers
// have been joined: true when so. The program's end and the tests' players call it; later calls
// start workers again.
bool wait_for_command_tasks(std::chrono::steady_clock::time_point deadline);

// Runs a body on the calling thread; for tests and the dispatcher's tasks, which give it the
// call's place in the order the calls came in (CommandCall::arrival). A body that throws
// answers an error text.
Answer run_command_body(const Call& call, std::uint64_t arrival = 0);

}  // namespace zuvan
