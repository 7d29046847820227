// The window program on the user's session bus, where one runs: the launcher's progress bar
// for the main window and the media controls (MPRIS) bound to the player. The connection is
// made in the background; until it is there, and without a session bus, nothing is sent and
// nothing waits.
#pragma once

#include <memory>

#include "services/media_controls.h"

namespace zuvan {

class GtkShell;
class PlayerState;

// What the media controls show of the player now.
MediaStatus media_status(PlayerState& player);

// On the UI thread, once the player state exists.
void start_session_services(const std::shared_ptr<GtkShell>& shell,
                            const std::shared_ptr<PlayerState>& player);

}  // namespace zuvan
