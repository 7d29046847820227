// The web view's layer over the video, blended only where the page shows something. GTK draws
// the web view again over every new video frame, and the page is mostly transparent (with its
// controls hidden, wholly): blending all of it costs the UI thread about as much as the video.
// The page's last picture is kept in a copy, changed only where the page changes, and each
// draw blends only the copy's tiles that hold a visible pixel.
//
// Where WebKit paints without compositing (hardware acceleration off), its frames of a
// transparent page keep old pixels wherever the page has become more transparent (a panel
// closed, a digit changed): it paints each change over the frame it had. There its frames are
// drawn into a picture of their own, and the copy takes from them only the pixels that are
// surely the page's (where the frame was transparent before, or the change is opaque over a
// pixel that was at most half opaque); a change with any other pixel is taken from a snapshot
// of the page, which WebKit paints from nothing (a snapshot of the whole page took about 30 ms
// of the web process's time; a panel or text that appears over the video needs none).
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace zuvan {

// Takes over the painting of `web_view` (a WebKitWebView, which has a window of its own) for as
// long as it exists. `shown` runs once, on the UI thread, after the page has first painted a
// visible pixel. `changed` is told on the UI thread, after each change, the page's picture (at
// the web view's size in device pixels) and the parts of it that hold a visible pixel (in the
// web view's coordinates); it copies what it needs, and answers whether it puts the video
// with this page over it on the screen itself. While it does, the page's changes are taken
// without GTK's paints of the window, which would write the area's pixels beside it.
void paint_page_where_it_shows(
    GtkWidget* web_view, std::function<void()> shown,
    std::function<bool(cairo_surface_t* picture, const cairo_region_t* visible)> changed);

}  // namespace zuvan
