// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP when its terminal goes away,
// SIGQUIT) become the window's close request, so that the playback position is kept as when
// the window is closed. Both programs share this.
#pragma once

#include <functional>

#include "core/result.h"
#include "core/thread_owner.h"

namespace zuvan {

// From now on each of those signals calls `on_signal` on a watcher thread that `owner` owns (the
// signal handler only records it); the watcher ends when the owner stops it. Once per process; a
// later call changes nothing.
Status watch_termination_signals(ThreadOwner& owner, std::function<void()> on_signal);

}  // namespace zuvan
