// GTK's accessibility bridge reaches assistive technologies through the accessibility bus,
// which is found through the session bus or, on X11, through the screen's AT_SPI_BUS property.
// Where neither is there the bridge starts a session bus of its own (dbus-launch, and the
// accessibility bus with it), which takes up to a second of the start on a bare display and
// leaves the bus running, for nothing: no assistive technology can be listening. The program
// never starts a bus, so there the bridge is left out.
#pragma once

namespace zuvan {

// Sets NO_AT_BRIDGE=1 when no session bus runs and the display names no accessibility bus,
// unless the variable is set already. Before gtk_init, and before any other thread exists:
// it changes the environment.
void leave_out_accessibility_bridge_without_bus();

}  // namespace zuvan
