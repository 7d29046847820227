// The page's "shell:dialog_open": the system's dialog for choosing files to open.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "commands/command_call.h"
#include "core/json_value.h"

namespace zuvan {

// Shows the dialog over `parent` and answers once it closes: the chosen path, or with
// "multiple" true the list of chosen paths, or null when nothing was chosen. "title" names the
// dialog ("Open" without one); each of "filters" ({name, extensions}) offers the files with
// those extensions in any letter case ("*" for every file). Names that are not UTF-8 are left
// out: they cannot reach the page intact.
void open_file_dialog(GtkWindow* parent, const json::Value& args,
                      std::function<void(Answer)> reply);

}  // namespace zuvan
