// The bodies of the editor's page commands that answer while the user edits.
#pragma once

#include "commands/command_call.h"
#include "editor/model/edit_records.h"

namespace zuvan {

Answer edit_info(CommandCall& c);
Answer edit_plan(CommandCall& c);
Answer edit_join_check(CommandCall& c);
// The argument `request` of `edit_export`.
Result<ExportRequest> export_request_arg(CommandCall& c);

}  // namespace zuvan
