// The web view's layer over the video, blended only where the page shows something. GTK draws
// the web view again over every new video frame, and the page is mostly transparent (with its
// controls hidden, wholly): blending all of it costs the UI thread about as much as the video.
// The page's last picture is kept in a copy, taken again only where the web view itself asks
// to be drawn (a change of the page), and each draw blends only the copy's tiles that hold a
// visible pixel.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace zuvan {

// Takes over the painting of `web_view` (a widget with a window of its own) for as long as it
// exists. `shown` runs once, on the UI thread, after the page has first painted a visible pixel.
void paint_page_where_it_shows(GtkWidget* web_view, std::function<void()> shown);

}  // namespace zuvan
