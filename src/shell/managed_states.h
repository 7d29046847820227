// The states the shell keeps for the commands, looked up by the command bodies.
#pragma once

#include <memory>

#include "core/guarded.h"

namespace zuvan {

class PlayerState;
struct MiniState;
struct EditState;

struct ManagedStates {
  // Registered by the setup step once the engine loader has been joined.
  Guarded<std::shared_ptr<PlayerState>> player;
  // Registered before the event loop starts.
  Guarded<std::shared_ptr<MiniState>> mini;
  Guarded<std::shared_ptr<EditState>> edit;
};

}  // namespace zuvan
