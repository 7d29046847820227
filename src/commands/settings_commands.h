// The page's settings commands: save_settings, set_night_mode, set_sub_style, the editor's
// preview filter switches edit_preview and edit_preview_mute, and edit_preview_skips, the parts
// that the preview plays past and the stretches it silences.
#pragma once

#include "commands/command_call.h"

namespace zuvan {

Answer save_settings(CommandCall& call);
Answer set_night_mode(CommandCall& call);
Answer set_sub_style(CommandCall& call);
Answer edit_preview(CommandCall& call);
Answer edit_preview_mute(CommandCall& call);
Answer edit_preview_skips(CommandCall& call);

}  // namespace zuvan
