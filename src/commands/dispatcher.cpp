#include "commands/dispatcher.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "commands/audio_commands.h"
#include "commands/desktop_commands.h"
#include "commands/edit_commands.h"
#include "commands/mini_player.h"
#include "commands/playback_commands.h"
#include "commands/screenshot.h"
#include "commands/settings_commands.h"
#include "commands/snapshot.h"
#include "core/caught.h"
#include "core/run_together.h"
#include "core/task_pool.h"
#include "core/text.h"

namespace zuvan {

namespace {

using Body = Answer (*)(CommandCall&);

// Where a body runs: commands that run the editing tools wait in a lane of their own, so that a
// flood of them never holds up the player's commands.
enum class Lane { Player, Tools };

struct Command {
  std::string_view name;
  Body body;
  ArgList args = {};  // the arguments' keys and kinds, in the order the body reads them
  Lane lane = Lane::Player;
};

constexpr ArgList kPath = {{"path", ArgKind::Text}};
constexpr ArgList kOn = {{"on", ArgKind::Bool}};

// The command table: every name with its body and its arguments, in the order the names are
// reported.
constexpr auto kCommands = std::to_array<Command>({
    {"get_snapshot", get_snapshot},
    {"ui_ready", ui_ready},
    {"open_file", open_file, kPath},
    {"open_sibling", open_sibling, {{"step", ArgKind::I32}}},
    {"refresh_neighbors", refresh_neighbors},
    {"add_subtitle", add_subtitle, kPath},
    {"mpv_command", mpv_command, {{"args", ArgKind::TextList}}},
    {"save_position", save_position},
    {"save_settings", save_settings, {{"settings", ArgKind::Settings}}},
    {"set_night_mode", set_night_mode, kOn},
    {"set_sub_style", set_sub_style, {{"style", ArgKind::SubStyle}}},
    {"edit_preview", edit_preview, kOn},
    {"edit_preview_skips",
     edit_preview_skips,
     {{"path", ArgKind::Text}, {"parts", ArgKind::RangeList}, {"muted", ArgKind::RangeList}}},
    {"screenshot", screenshot, {{"withSubtitles", ArgKind::Bool}}},
    {"reveal_file", reveal_file, kPath},
    {"open_default_apps", open_default_apps},
    {"audio_devices", audio_devices},
    {"set_audio_device", set_audio_device, {{"name", ArgKind::Text}}},
    {"set_mini", set_mini, {{"on", ArgKind::Bool}, {"aspect", ArgKind::NumberOrNull}}},
    {"edit_info", edit_info, kPath, Lane::Tools},
    {"edit_plan",
     edit_plan,
     {{"path", ArgKind::Text}, {"ops", ArgKind::EditOps}, {"soundOnly", ArgKind::Bool}},
     Lane::Tools},
    {"edit_split_plan", edit_split_plan, {{"request", ArgKind::ExportRequest}}, Lane::Tools},
    {"edit_join_check", edit_join_check, {{"paths", ArgKind::TextList}}, Lane::Tools},
    {"edit_export", edit_export, {{"request", ArgKind::ExportRequest}}, Lane::Tools},
    {"edit_cancel", edit_cancel},
});

constexpr std::array<std::string_view, kCommands.size()> names_of_commands() {
  std::array<std::string_view, kCommands.size()> names{};
  for (std::size_t i = 0; i < kCommands.size(); ++i)
    names[i] = kCommands[i].name;
  return names;
}

constexpr std::array<std::string_view, kCommands.size()> kNames = names_of_commands();

// A name is compared by its length first, so the search over two dozen entries is a few
// integer comparisons for all but the matching name.
const Command* find_command(std::string_view name) {
  for (const Command& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Gives the call its answer. A reply closure that throws (a failed write, no memory) is given
// one more answer, an error text, so that the page's waiting call still ends.
void deliver(const Call& call, Answer answer) {
  try {
    call.reply(std::move(answer));
    return;
  } catch (...) {
    log_caught("the answer to " + call.name + " was not sent");
  }
  try {
    call.reply(error("the answer to " + call.name + " could not be sent"));
  } catch (...) {
    log_caught("the error answer to " + call.name + " was not sent");
  }
}

// The runtime's workers, made on first use. Never destroyed: the program ends with _exit after
// waiting for them (wait_for_command_tasks), so a body blocked at exit holds up nothing.
TaskPool& pool_of(Lane lane) {
  static auto* player = new TaskPool("command", kCommandWorkers);
  static auto* tools = new TaskPool("tool-command", tool_command_workers());
  return lane == Lane::Tools ? *tools : *player;
}

}  // namespace

const std::span<const std::string_view> kCommandNames = kNames;

std::span<const ArgSpec> command_args(std::string_view name) {
  const Command* command = find_command(name);
  return command == nullptr ? std::span<const ArgSpec>() : command->args.view();
}

std::string command_not_found(std::string_view name) {
  return "Command " + shown_text(name) + " not found";
}

std::size_t tool_command_workers() {
  return std::max<std::size_t>(2, core_count());
}

bool wait_for_command_tasks(std::chrono::steady_clock::time_point deadline) {
  const bool tools = pool_of(Lane::Tools).wait_idle(deadline);
  return pool_of(Lane::Player).wait_idle(deadline) && tools;
}

Answer run_command_body(const Call& call, std::uint64_t arrival) {
  const Command* command = find_command(call.name);
  if (command == nullptr) return error(command_not_found(call.name));
  try {
    CommandCall c(call, command->args.view(), arrival);
    return command->body(c);
  } catch (const std::exception& e) {
    return error("the command " + call.name + " stopped: " + e.what());
  } catch (...) {
    return error("the command " + call.name + " stopped");
  }
}

bool dispatch_command(Call call) {
  const Command* command = find_command(call.name);
  if (command == nullptr) return false;
  // Counted here, on the one thread that dispatches, in the order the calls came: bodies that
  // start at once on two workers can't tell it.
  static std::atomic<std::uint64_t> arrivals{0};
  const std::uint64_t arrival = ++arrivals;
  auto shared = std::make_shared<Call>(std::move(call));
  const bool started = pool_of(command->lane).spawn([shared, arrival] {
    deliver(*shared, run_command_body(*shared, arrival));
  });
  if (!started) deliver(*shared, error("failed to spawn thread"));
  return true;
}

}  // namespace zuvan
