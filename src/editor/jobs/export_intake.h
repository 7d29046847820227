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

// The tools and the running job, then the new job claims the slot (unlocked from then on, so
// that a cancel is answered at once) and a "running" event of unmeasured progress is sent;
// then the source's probe and the checks of the request's kind, whose tool runs a cancel
// stops. The first failure is the answer and starts nothing (the slot is free again); a cancel
// during the checks sends "cancelled" and answers null. On success a "running" event with the
// job's start (0, or -1 when its length can't be known) has been sent and the job's thread
// runs. A save is not started once the program is closing.
Status start_export(const std::shared_ptr<AppHandle>& app, EditState& state,
                    const std::shared_ptr<PlayerState>& player, ExportRequest request);

// Cancels the registered job, if any; the job's thread ends it.
void cancel_export(EditState& state);

}  // namespace zuvan
