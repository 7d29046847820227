// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP when its terminal goes away,
// SIGQUIT) become the window's close request, so that the playback position is kept as when
// the window is closed. Both programs share this.
#pragma once

#include <functional>

#include "core/result.h"

namespace zuvan {

// From now on each of those signals calls `on_signal` on a watcher thread of its own (the
// signal handler only records it). Once per process; a later call changes nothing.
Status watch_termination_signals(std::function<void()> on_signal);

}  // namespace zuvan
