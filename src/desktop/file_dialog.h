// The page's "shell:dialog_open": the system's dialog for choosing files to open.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/command_call.h"
#include "shell/dialog_filter.h"

namespace zuvan {

// Shows the dialog over `parent`, named `title`, and answers once it closes: the chosen path, or
// with `many` the list of chosen paths, or null when nothing was chosen. Each filter offers the
// files with its extensions in any letter case ("*" for every file). Names that are not UTF-8
// are left out: they cannot reach the page intact.
void open_file_dialog(GtkWindow* parent, const std::string& title, bool many,
                      const std::vector<DialogFilter>& filters, std::function<void(Answer)> reply);

}  // namespace zuvan
