// The page's player commands: ui_ready, open_file, open_sibling, refresh_neighbors,
// add_subtitle, mpv_command, save_position.
#pragma once

#include "commands/command_call.h"

namespace zuvan {

Answer ui_ready(CommandCall& call);
Answer open_file(CommandCall& call);
Answer open_sibling(CommandCall& call);
Answer refresh_neighbors(CommandCall& call);
Answer add_subtitle(CommandCall& call);
Answer mpv_command(CommandCall& call);
Answer save_position(CommandCall& call);

}  // namespace zuvan
