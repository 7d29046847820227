// How WebKit paints the page. Where the display offers no GPU, WebKit's OpenGL runs on Mesa's
// software renderer (llvmpipe): compositing the page that way costs more CPU than painting it
// without compositing, and the renderer's code and buffers take about 80 MB in the web
// process and the program. There the page is painted without hardware acceleration.
#pragma once

#include <webkit2/webkit2.h>

// Xlib's Display, without its headers (they define Status as a macro).
using Display = struct _XDisplay;

namespace zuvan {

// Whether OpenGL on `display` can only be Mesa's software renderer: the X server offers no
// direct rendering (neither DRI3 nor DRI2) and no vendor driver of its own (NVIDIA's
// NV-GLX), or LIBGL_ALWAYS_SOFTWARE asks for software.
bool gl_renders_in_software(Display* display);

// Turns hardware acceleration off for `web_view` where OpenGL on the default GDK display (an
// X11 one) renders in software; elsewhere WebKit's own choice stays.
void choose_page_rendering(WebKitWebView* web_view);

}  // namespace zuvan
