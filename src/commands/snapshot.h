// get_snapshot: everything the page needs to rebuild its state after it was loaded.
#pragma once

#include <string>

#include "commands/command_call.h"

namespace zuvan {

class PlayerState;
struct MiniState;

// The snapshot as compact JSON, its fourteen members in order.
std::string snapshot_json(PlayerState& player, MiniState& mini);

Answer get_snapshot(CommandCall& call);

}  // namespace zuvan
