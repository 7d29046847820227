// The user's session bus, only where one already runs: nothing here starts a bus, so a
// program without one goes on without the services that need it.
#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "services/gobject_ptr.h"

namespace zuvan {

// The address that stands for no session bus: one of no transport, which D-Bus libraries fail to
// connect to at once. GLib starts a bus for the display (dbus-launch) only when
// DBUS_SESSION_BUS_ADDRESS is not set, so this value keeps it from starting one.
inline constexpr std::string_view kNoBusAddress = "disabled:";

// DBUS_SESSION_BUS_ADDRESS when it is set and neither empty nor kNoBusAddress, else the socket
// "bus" in XDG_RUNTIME_DIR when it is there; none otherwise.
std::optional<std::string> session_bus_address();

// Where no session bus runs (and DBUS_SESSION_BUS_ADDRESS is not set), sets it to kNoBusAddress.
// Libraries in this process (GTK's portals, WebKit, its JavaScript engine) and in WebKit's
// processes, which inherit the environment, would otherwise each ask GLib for the session bus,
// which starts one for the display with a bus launcher and the accessibility bus on it; all of
// them outlive the program. Before any other thread exists: it changes the environment.
void keep_libraries_from_starting_a_bus();

// A launch context for a program started for the user (a file manager, the desktop's
// settings): its environment is this process's without the kNoBusAddress that
// keep_libraries_from_starting_a_bus set, so that the program finds the session as the user
// left it.
GObjectPtr<GAppLaunchContext> user_launch_context();

// A new connection to the session bus, made on the calling thread; it is closed when the
// last reference goes. Fails when there is no session bus or it cannot be reached.
Result<GObjectPtr<GDBusConnection>> connect_session_bus();

inline constexpr GDBusConnectionFlags kBusConnectionFlags = static_cast<GDBusConnectionFlags>(
    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);

}  // namespace zuvan
