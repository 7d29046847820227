#include "desktop/accessibility_bridge.h"

// Before the X11 headers, which define Status as a macro.
#include "services/session_bus.h"

#include <X11/Xlib.h>
#include <atk-bridge.h>
#include <glib.h>

namespace zuvan {

namespace {

// Whether the X display's root window names an accessibility bus (AT_SPI_BUS).
bool display_names_accessibility_bus() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  bool named = false;
  const Atom property = XInternAtom(display, "AT_SPI_BUS", True);  // only when it exists
  if (property != None) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False,
                           AnyPropertyType, &type, &format, &items, &after, &data) == Success) {
      named = items > 0;
    }
    if (data != nullptr) XFree(data);
  }
  XCloseDisplay(display);
  return named;
}

}  // namespace

void leave_out_accessibility_bridge_without_bus() {
  if (g_getenv("NO_AT_BRIDGE") != nullptr) return;
  if (session_bus_address() || display_names_accessibility_bus()) return;
  g_setenv("NO_AT_BRIDGE", "1", FALSE);
}

bool hold_accessibility_bridge() {
  if (g_getenv("NO_AT_BRIDGE") != nullptr) return false;
  g_setenv("NO_AT_BRIDGE", "1", FALSE);
  return true;
}

void start_held_accessibility_bridge() {
  g_unsetenv("NO_AT_BRIDGE");
  atk_bridge_adaptor_init(nullptr, nullptr);
}

}  // namespace zuvan
