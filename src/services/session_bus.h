// The user's session bus, only where one already runs: nothing here starts a bus, so a
// program without one goes on without the services that need it.
#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

#include "core/result.h"
#include "services/gobject_ptr.h"

namespace zuvan {

// DBUS_SESSION_BUS_ADDRESS when it is set and not empty, else the socket "bus" in
// XDG_RUNTIME_DIR when it is there; none otherwise.
std::optional<std::string> session_bus_address();

// A new connection to the session bus, made on the calling thread; it is closed when the
// last reference goes. Fails when there is no session bus or it cannot be reached.
Result<GObjectPtr<GDBusConnection>> connect_session_bus();

inline constexpr GDBusConnectionFlags kBusConnectionFlags = static_cast<GDBusConnectionFlags>(
    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);

}  // namespace zuvan
