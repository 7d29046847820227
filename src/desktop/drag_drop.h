// Files dragged from other programs onto the page. The web view would open a dropped file
// itself; instead the shell tells the page, as "shell://drag-drop" events: "enter" and "over"
// with the pointer's position, "leave", and "drop" with the dropped paths. Drags that carry no
// list of files (the page's own) are left to the page.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace zuvan {

// Connects to the web view's drag signals for its whole life; `emit` sends one event's payload.
void forward_file_drops(GtkWidget* view, std::function<void(std::string payload)> emit);

}  // namespace zuvan
