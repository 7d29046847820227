// The shell built-ins of the main window ("shell:window_set_fullscreen", ...): the window's
// answer to each row of bridge/shell_builtins.h, whose arguments are read as the row names them,
// on the UI thread. Which of them the page may call is the capability's business (bridge/
// bridge.h).
#pragma once

#include <functional>
#include <set>
#include <string>

#include "commands/command_call.h"
#include "core/json_value.h"

namespace zuvan {

class GtkMainWindow;

// Answers the built-in `name` through `reply`, exactly once; a name the table does not hold is
// refused with "{name} not allowed on window main", and arguments its row cannot read with their
// invalid-args text (commands/command_args.h).
void answer_window_builtin(GtkMainWindow& main, const std::string& name, const json::Value& args,
                           std::function<void(Answer)> reply);

// The names the window answers: those of the rows.
std::set<std::string> window_builtin_names();

}  // namespace zuvan
