#include "desktop/page_rendering.h"

#include <EGL/egl.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <initializer_list>

namespace zuvan {

namespace {

bool has_extension(Display* display, const char* name) {
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(display, name, &opcode, &event, &error) != False;
}

// LIBGL_ALWAYS_SOFTWARE as Mesa reads it: "1", "true" or "yes" in any case.
bool software_forced() {
  const char* value = g_getenv("LIBGL_ALWAYS_SOFTWARE");
  if (value == nullptr) return false;
  for (const char* yes : {"1", "true", "yes"}) {
    if (g_ascii_strcasecmp(value, yes) == 0) return true;
  }
  return false;
}

}  // namespace

bool gl_renders_in_software(Display* display) {
  if (software_forced()) return true;
  return !has_extension(display, "DRI3") && !has_extension(display, "DRI2") &&
         !has_extension(display, "NV-GLX");
}

bool display_renders_gl_in_software() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  return gl_renders_in_software(gdk_x11_display_get_xdisplay(display));
}

bool leave_out_opengl_driver_where_unused() {
  constexpr const char* kDriverFolders = "__EGL_VENDOR_LIBRARY_DIRS";
  if (g_getenv(kDriverFolders) != nullptr ||
      g_getenv("__EGL_VENDOR_LIBRARY_FILENAMES") != nullptr) {
    return false;
  }
  // GDK has no display yet: a connection of its own for the question.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const bool software = gl_renders_in_software(display);
  XCloseDisplay(display);
  if (!software) return false;
  // GDK would ask OpenGL (through GLX, which loads the same driver) which of the display's
  // visuals suit it, for OpenGL drawing that nothing here does.
  g_setenv("GDK_GL", "disable", FALSE);
  g_setenv(kDriverFolders, "/dev/null", TRUE);
  // The client extensions are those of every driver: the library looks for them here.
  (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  g_unsetenv(kDriverFolders);
  return true;
}

}  // namespace zuvan
