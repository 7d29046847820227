// The "mpv-events" thread: the only reader of the engine's event queue. It turns engine
// events into page events, keeps the property cache as each property's row says
// (engine/property_names.h), sends "time-pos" through engine/time_pos_throttle.h
// and holds it back while a seek settles, tells engine/load_tracking.h of replies, loads and
// ends, reports end-of-file errors, adds a reopened raw stream's subtitle files again, hands
// what the player reacts to (property changes, positions, file starts and loads, restarts, the
// first frame of each open) to the hooks it registered (engine/player_hooks.h), and destroys
// the engine at shutdown.
#pragma once

#include <memory>

#include "core/result.h"

namespace zuvan {

class AppHandle;
class EngineApi;
class OneShot;
class PlayerState;

// Starts the named thread "mpv-events" running the loop; `done` is set when it ends.
Status start_event_loop(std::shared_ptr<PlayerState> state, std::shared_ptr<AppHandle> app,
                        std::shared_ptr<EngineApi> engine, std::shared_ptr<OneShot> done);

// The loop itself, on the calling thread, until the engine shuts down.
void engine_event_loop(const std::shared_ptr<PlayerState>& state, AppHandle& app, EngineApi& engine,
                       OneShot& done);

// True while a user seek is less than 1.5 s old; an older one is forgotten.
bool seek_settling(PlayerState& state);

}  // namespace zuvan
