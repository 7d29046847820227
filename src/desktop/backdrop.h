// The empty window's backdrop: a window shown before its page has drawn itself shows what the
// page's start screen shows behind its card (the background of web/src/panels/HomeScreen.svelte,
// a radial gradient from #1c2230 at 50% across and 35% down to #0e1015 at 70%), so that the
// page comes in without a flash of another colour.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace zuvan {

// A widget that paints the backdrop over its whole size; `drawn` runs once, on the UI thread,
// after its first paint.
GtkWidget* backdrop_new(std::function<void()> drawn);

}  // namespace zuvan
