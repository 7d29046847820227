// GTK's accessibility bridge reaches assistive technologies through the accessibility bus,
// which is found through the session bus or, on X11, through the screen's AT_SPI_BUS property.
// Where neither is there the bridge starts a session bus of its own (dbus-launch, and the
// accessibility bus with it), which takes up to a second of the start on a bare display and
// leaves the bus running, for nothing: no assistive technology can be listening. The program
// never starts a bus, so there the bridge is left out. Where a bus runs, the bridge starts once
// the window shows something, not in gtk_init.
#pragma once

namespace zuvan {

// Sets NO_AT_BRIDGE=1 when no session bus runs and the display names no accessibility bus,
// unless the variable is set already. Before gtk_init, and before any other thread exists:
// it changes the environment.
void leave_out_accessibility_bridge_without_bus();

// Where a bus runs, the bridge's start makes several calls over it and waits for each answer
// (the accessibility bus's address, the registration with its registry), which gtk_init would
// make before the window can be built: a third more than an empty window's start without it.
// Holds the bridge back from gtk_init, unless NO_AT_BRIDGE is set already (the user's choice, or
// the one above), by setting it; whether it did. Before gtk_init, before any other thread
// exists, and after every other change of the environment before them: the variable is then
// the environment's last, so that its removal later moves no other variable that a thread may
// be reading.
bool hold_accessibility_bridge();

// Starts the bridge that hold_accessibility_bridge held back, with the environment as the user
// gave it (for the processes started from then on, the web view's among them). Once, on the
// UI thread, after gtk_init and before the page's web view is built: the web view's accessible
// joins the page's own tree to the window's only through a started bridge.
void start_held_accessibility_bridge();

}  // namespace zuvan
