// The commands that hand the user over to the desktop: a file shown in its folder by the file
// manager, and the desktop's settings of default applications.
#pragma once

#include "commands/command_call.h"

namespace zuvan {

// Argument `path`: an existing regular file (through links), shown selected in its folder.
Answer reveal_file(CommandCall& call);
Answer open_default_apps(CommandCall& call);

}  // namespace zuvan
