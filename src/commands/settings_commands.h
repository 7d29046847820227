// The page's settings commands: save_settings, set_night_mode and set_sub_style.
#pragma once

#include "commands/command_call.h"

namespace zuvan {

Answer save_settings(CommandCall& call);
Answer set_night_mode(CommandCall& call);
Answer set_sub_style(CommandCall& call);

}  // namespace zuvan
