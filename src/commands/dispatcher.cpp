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
#include "core/task_pool.h"

namespace zuvan {

const std::array<std::string_view, 24> kCommandNames = {
    "get_snapshot",      "ui_ready",         "open_file",     "open_sibling",
    "refresh_neighbors", "add_subtitle",     "mpv_command",   "save_position",
    "save_settings",     "set_night_mode",   "set_sub_style", "edit_preview",
    "edit_preview_mute", "screenshot",       "reveal_file",   "open_default_apps",
    "audio_devices",     "set_audio_device", "set_mini",      "edit_info",
    "edit_plan",         "edit_join_check",  "edit_export",   "edit_cancel",
};

namespace {

using Body = Answer (*)(CommandCall&);

// The bodies by name length (8 to 17 bytes), each list in the order names are compared.
struct Entry {
  std::string_view name;
  Body body;
};

Body find_body(std::string_view name) {
  static const std::array<std::vector<Entry>, 10> by_length = {{
      {{"ui_ready", ui_ready}, {"set_mini", set_mini}},
      {{"edit_info", edit_info}, {"edit_plan", edit_plan}, {"open_file", open_file}},
      {{"screenshot", screenshot}},
      {{"edit_export", edit_export},
       {"edit_cancel", edit_cancel},
       {"mpv_command", mpv_command},
       {"reveal_file", reveal_file}},
      {{"get_snapshot", get_snapshot},
       {"edit_preview", edit_preview},
       {"open_sibling", open_sibling},
       {"add_subtitle", add_subtitle}},
      {{"audio_devices", audio_devices},
       {"save_settings", save_settings},
       {"set_sub_style", set_sub_style},
       {"save_position", save_position}},
      {{"set_night_mode", set_night_mode}},
      {{"edit_join_check", edit_join_check}},
      {{"set_audio_device", set_audio_device}},
      {{"refresh_neighbors", refresh_neighbors},
       {"edit_preview_mute", edit_preview_mute},
       {"open_default_apps", open_default_apps}},
  }};
  if (name.size() < 8 || name.size() > 17) return nullptr;
  for (const Entry& e : by_length[name.size() - 8]) {
    if (e.name == name) return e.body;
  }
  return nullptr;
}

TaskPool& command_pool() {
  // Never destroyed: a body blocked at exit must not hold up the end of the process.
  static TaskPool* pool = new TaskPool();
  return *pool;
}

}  // namespace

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
  const bool started = command_pool().spawn([shared] { shared->reply(run_command_body(*shared)); });
  if (!started) shared->reply(error("failed to spawn thread"));
  return true;
}

}  // namespace zuvan
