#include "commands/dispatcher.h"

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
#include "core/task_pool.h"

namespace zuvan {

namespace {

using Body = Answer (*)(CommandCall&);

struct Command {
  std::string_view name;
  Body body;
};

// The command table: every name with its body, in the order the names are reported.
constexpr std::array<Command, 24> kCommands = {{
    {"get_snapshot", get_snapshot},
    {"ui_ready", ui_ready},
    {"open_file", open_file},
    {"open_sibling", open_sibling},
    {"refresh_neighbors", refresh_neighbors},
    {"add_subtitle", add_subtitle},
    {"mpv_command", mpv_command},
    {"save_position", save_position},
    {"save_settings", save_settings},
    {"set_night_mode", set_night_mode},
    {"set_sub_style", set_sub_style},
    {"edit_preview", edit_preview},
    {"edit_preview_mute", edit_preview_mute},
    {"screenshot", screenshot},
    {"reveal_file", reveal_file},
    {"open_default_apps", open_default_apps},
    {"audio_devices", audio_devices},
    {"set_audio_device", set_audio_device},
    {"set_mini", set_mini},
    {"edit_info", edit_info},
    {"edit_plan", edit_plan},
    {"edit_join_check", edit_join_check},
    {"edit_export", edit_export},
    {"edit_cancel", edit_cancel},
}};

constexpr std::array<std::string_view, kCommands.size()> names_of_commands() {
  std::array<std::string_view, kCommands.size()> names{};
  for (std::size_t i = 0; i < kCommands.size(); ++i)
    names[i] = kCommands[i].name;
  return names;
}

// A name is compared by its length first, so the search over two dozen entries is a few
// integer comparisons for all but the matching name.
Body find_body(std::string_view name) {
  for (const Command& c : kCommands) {
    if (c.name == name) return c.body;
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

TaskPool& command_pool() {
  // Never destroyed: a body blocked at exit must not hold up the end of the process.
  static TaskPool* pool = new TaskPool();
  return *pool;
}

}  // namespace

const std::array<std::string_view, 24> kCommandNames = names_of_commands();

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

Answer run_command_body(const Call& call) {
  const Body body = find_body(call.name);
  if (body == nullptr) return error(command_not_found(call.name));
  try {
    CommandCall c(call);
    return body(c);
  } catch (const std::exception& e) {
    return error("the command " + call.name + " stopped: " + e.what());
  } catch (...) {
    return error("the command " + call.name + " stopped");
  }
}

bool dispatch_command(Call call) {
  if (find_body(call.name) == nullptr) return false;
  auto shared = std::make_shared<Call>(std::move(call));
  const bool started =
      command_pool().spawn([shared] { deliver(*shared, run_command_body(*shared)); });
  if (!started) deliver(*shared, error("failed to spawn thread"));
  return true;
}

}  // namespace zuvan
