/*
 * Finds a session bus only where one already exists, from DBUS_SESSION_BUS_ADDRESS or the "bus"
 * socket in XDG_RUNTIME_DIR, and connects to it. keep_libraries_from_starting_a_bus and
 * user_launch_context share one process-wide flag: the first sets it when it writes kNoBusAddress,
 * and the second reads it to strip that address from programs launched for the user.
 */
#include "services/session_bus.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

namespace zuvan {

namespace {

// Whether keep_libraries_from_starting_a_bus set the address.
std::atomic<bool> no_bus_address_set{false};

}  // namespace

std::optional<std::string> session_bus_address() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') {
    // The placeholder written by keep_libraries_from_starting_a_bus counts as no bus, so
    // connect_session_bus fails here.
    if (address == kNoBusAddress) return std::nullopt;
    return std::string(address);
  }
  // GLib would otherwise try to start a bus for the display; this program never does.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset or relative runtime folder is not searched.
  if (runtime == nullptr || *runtime != '/') return std::nullopt;
  const std::string socket = std::string(runtime) + "/bus";
  struct stat st {};
  // Only an existing socket counts; a missing path or a regular file gives none.
  if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return std::nullopt;
  char* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string found = std::string("unix:path=") + escaped;
  g_free(escaped);
  return found;
}

void keep_libraries_from_starting_a_bus() {
  // A variable that is set but empty also returns here, so a value the user gave is never
  // replaced.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr || session_bus_address()) return;
  g_setenv("DBUS_SESSION_BUS_ADDRESS", std::string(kNoBusAddress).c_str(), FALSE);
  no_bus_address_set = true;
}

GObjectPtr<GAppLaunchContext> user_launch_context() {
  GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
  // Only the placeholder this process set is removed; an address the user set is passed on.
  if (no_bus_address_set) g_app_launch_context_unsetenv(context.get(), "DBUS_SESSION_BUS_ADDRESS");
  return context;
}

Result<GObjectPtr<GDBusConnection>> connect_session_bus() {
  const auto address = session_bus_address();
  if (!address) return error("there is no session bus");
  GError* e = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address->c_str(), kBusConnectionFlags, nullptr, nullptr, &e);
  if (bus == nullptr) return error(take_message(e));
  return GObjectPtr<GDBusConnection>(bus);
}

}  // namespace zuvan
