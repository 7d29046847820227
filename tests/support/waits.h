// How long a test waits for a state before it counts as stuck, and a wait that asks for the
// state again and again. Every wait of the tests is for a state (an event, a property, a
// drawn element); the bound only ends one that will never come. It is generous: on a loaded
// machine (two cores, other builds, the sanitizers) a window may take many times longer to
// show, or a file to open, than on a quiet one.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace zuvan::testing {

inline constexpr std::chrono::seconds kStuckLimit{60};

// Asks `done` every `every` until it answers true; false after `limit`.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = kStuckLimit,
                       std::chrono::milliseconds every = std::chrono::milliseconds(5)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

}  // namespace zuvan::testing
