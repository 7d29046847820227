// The bodies of the editor's page commands: what the page asks while the user edits (a file's
// details, the plans of a cut and of a split, a join's check), starting and cancelling a save,
// and the preview of the edit: its filter's switch edit_preview, and edit_preview_skips, the
// parts that the preview plays past and the stretches it silences.
#pragma once

#include "commands/command_call.h"

namespace zuvan {

Answer edit_info(CommandCall& c);
Answer edit_plan(CommandCall& c);
Answer edit_split_plan(CommandCall& c);
Answer edit_join_check(CommandCall& c);
Answer edit_export(CommandCall& c);
Answer edit_cancel(CommandCall& c);
Answer edit_preview(CommandCall& call);
Answer edit_preview_skips(CommandCall& call);

}  // namespace zuvan
