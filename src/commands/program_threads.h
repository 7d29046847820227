// The end of the program's threads: what the quit sequence and the test players call last, so
// that no thread of the program's own runs on into objects that are going away.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zuvan {

class AppHandle;

// Stops and joins every thread of the program but the calling one, in an order that lets each
// end: a save's (its job cancelled first), the player's (whose engine should have stopped by
// now), the workers of the command bodies, then the shell's own. Waits at most until `deadline`
// in all, and gives the names of the threads still running then: only a thread stuck in a call
// into the engine or a tool should ever be one.
std::vector<std::string> stop_program_threads(AppHandle& app,
                                              std::chrono::steady_clock::time_point deadline);

}  // namespace zuvan
