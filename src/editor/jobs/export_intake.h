// The page's two save commands: `edit_export` checks a request and starts its job on a thread
// of its own, `edit_cancel` asks the running job to stop. The job thread sends the final
// "player://edit" event after it has emptied the job slot.
#pragma once

#include <memory>

#include "core/result.h"
#include "editor/edit_state.h"
#include "editor/model/edit_records.h"

namespace zuvan {

class AppHandle;
class PlayerState;

// The tools, the running job, the source's probe and the checks of the request's kind, in that
// order, with the job slot locked from the running-job check until the job is in it; the first
// failure is the answer and starts nothing. On success the first "running" event has been sent
// and the job's thread runs. A save is not started once the program is closing.
Status start_export(const std::shared_ptr<AppHandle>& app, EditState& state,
                    const std::shared_ptr<PlayerState>& player, ExportRequest request);

// Cancels the registered job, if any; the job's thread ends it.
void cancel_export(EditState& state);

}  // namespace zuvan
