// The bodies of the editor's page commands: what the page asks while the user edits, and
// starting and cancelling a save.
#pragma once

#include "commands/command_call.h"

namespace zuvan {

Answer edit_info(CommandCall& c);
Answer edit_plan(CommandCall& c);
Answer edit_join_check(CommandCall& c);
Answer edit_export(CommandCall& c);
Answer edit_cancel(CommandCall& c);

}  // namespace zuvan
