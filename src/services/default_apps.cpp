/*
 * Maps the desktop names in XDG_CURRENT_DESKTOP to a known default-applications settings command,
 * then starts that command through GLib as a child that is not waited for.
 */
#include "services/default_apps.h"

#include <glib.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <utility>

#include "services/gobject_ptr.h"
#include "services/session_bus.h"

namespace zuvan {

namespace {

struct DesktopSettings {
  std::string_view desktop;  // as XDG_CURRENT_DESKTOP names it
  std::vector<std::string> command;
};

// Built on first use and kept for the life of the process; desktop names are matched exactly, case
// included.
const std::array<DesktopSettings, 6>& known_desktops() {
  static const std::array<DesktopSettings, 6> table = {{
      {"GNOME", {"gnome-control-center", "default-apps"}},
      {"Budgie", {"budgie-control-center", "default-apps"}},
      {"KDE", {"systemsettings", "kcm_componentchooser"}},
      {"XFCE", {"xfce4-mime-settings"}},
      {"X-Cinnamon", {"cinnamon-settings", "default"}},
      {"MATE", {"mate-default-applications-properties"}},
  }};
  return table;
}

}  // namespace

std::optional<std::vector<std::string>> default_apps_command(std::string_view current_desktops) {
  // Walks the colon-separated names from left to right. For "ubuntu:GNOME", the first pass finds
  // no entry for "ubuntu" and drops it with its colon; the second pass returns the GNOME command.
  // An empty string gives one empty name and then none.
  while (true) {
    const auto colon = current_desktops.find(':');
    const std::string_view name = current_desktops.substr(0, colon);
    for (const auto& known : known_desktops()) {
      if (known.desktop == name) return known.command;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    current_desktops.remove_prefix(colon + 1);
  }
}

Status open_default_apps_settings() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  const auto command = default_apps_command(desktops != nullptr ? desktops : "");
  if (!command) return error("no default-applications settings are known for this desktop");
  // GLib takes a null-terminated char* array; its pointers point into the strings of `command`,
  // which lives past the spawn call.
  std::vector<char*> argv;
  for (const auto& a : *command)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The launch context's environment is handed to the child and freed after the call.
  gchar** environment = g_app_launch_context_get_environment(user_launch_context().get());
  GError* e = nullptr;
  // Not waited for, and reaped by GLib; its output goes to the standard error stream.
  const gboolean started =
      g_spawn_async_with_fds(nullptr, argv.data(), environment, G_SPAWN_SEARCH_PATH, nullptr,
                             nullptr, nullptr, -1, STDERR_FILENO, -1, &e);
  g_strfreev(environment);
  if (!started) return error(take_message(e));
  return {};
}

}  // namespace zuvan
