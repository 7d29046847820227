// How WebKit paints the page. Where the display offers no GPU, WebKit's OpenGL runs on Mesa's
// software renderer (llvmpipe): compositing the page that way costs more CPU than painting it
// without compositing, and the renderer's code and buffers take about 80 MB in the web
// process and the program. There the page is painted without hardware acceleration.
#pragma once

// Xlib's Display, without its headers (they define Status as a macro).
using Display = struct _XDisplay;

namespace zuvan {

// Whether OpenGL on `display` can only be Mesa's software renderer: the X server offers no
// direct rendering (neither DRI3 nor DRI2) and no vendor driver of its own (NVIDIA's
// NV-GLX), or LIBGL_ALWAYS_SOFTWARE asks for software.
bool gl_renders_in_software(Display* display);

// Whether OpenGL on the default GDK display (an X11 one) renders in software: there the page's
// web view is painted without hardware acceleration (desktop/page_view.h); elsewhere WebKit's
// own choice stays.
bool display_renders_gl_in_software();

// Where OpenGL on the display (DISPLAY, an X11 one) can only be Mesa's software renderer,
// nothing in this process paints with it: the page is painted without it (above), the video
// in software. Yet GDK asks OpenGL (GLX) about the display's visuals at its start, and WebKit
// sets up EGL here when it builds the web view: each loads Mesa's driver with its LLVM, and
// WebKit's set-up starts its rendering threads (about 20 MB that nothing uses). GDK is told
// to leave OpenGL out (GDK_GL=disable, unless set already). The EGL library (libglvnd) looks
// for its drivers once, at its first call: that call is made now, with the folder of the
// driver list pointing at none, and the environment is then put back, so that the web
// process, which paints the page and needs EGL to start, finds its driver as usual. First
// thing at start, before any other thread exists; a driver list that the environment names
// already is left alone. Whether it did so.
bool leave_out_opengl_driver_where_unused();

}  // namespace zuvan
