// get_snapshot: everything the page needs to rebuild its state after it was loaded.
#pragma once

#include <string>
#include <vector>

#include "commands/command_call.h"
#include "core/json_record.h"

namespace zuvan {

class PlayerState;
struct MiniState;

// The snapshot as compact JSON, its fourteen members in order.
std::string snapshot_json(PlayerState& player, MiniState& mini);

Answer get_snapshot(CommandCall& call);

// The keys of Snapshot, for the native side's report.
std::vector<json::RecordKeys> snapshot_record_keys();

}  // namespace zuvan
