// The seek watchdog: every seek the page sends is watched by one. It waits for the seek to
// settle and repairs a seek the engine does not finish, first with a plain key-frame seek to
// the same target, then by switching hardware decoding off and seeking exactly (or, without
// hardware decoding, by telling the user that the jump failed). The watchdogs of a player run
// one after the other on one thread: a newer seek supersedes the older ones anyway.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/result.h"

namespace zuvan {

class PlayerState;

// How a watchdog waits between its checks. The player sleeps for real; tests pass one that
// returns at once and changes what the next check sees.
using SeekSleep = std::function<void(std::chrono::milliseconds)>;
void real_sleep(std::chrono::milliseconds duration);

enum class SeekOutcome {
  Settled,     // playback restarted after the seek
  Superseded,  // a newer seek was sent, or the engine went idle
  Stuck,       // no restart, and the demuxer is not waiting for data
};

// Waits 2 s, then checks the seek of `generation` (whose target is `target` seconds) until it
// settled, was superseded or is stuck; checks again every 0.5 s while the demuxer reports an
// underrun. A restart does not count as settling when the engine reached the end of the
// file although the target lay more than 2 s before the end.
SeekOutcome wait_seek_settled(std::uint64_t generation, double target, PlayerState& state,
                              const SeekSleep& sleep = real_sleep);

// The watchdog's body: up to two waits, with the repairs described above after each stuck one.
void seek_watchdog(const std::shared_ptr<PlayerState>& state, std::uint64_t generation,
                   double target, const SeekSleep& sleep = real_sleep);

// Hands the seek to the player's watchdog thread, starting that thread when none runs; the
// thread catches everything a watchdog throws and ends when no seek is left to watch. An empty
// `sleep` waits really, and a newer seek ends such a wait early. Fails with "failed to spawn
// thread" when the system refuses the thread.
Status start_seek_watchdog(std::shared_ptr<PlayerState> state, std::uint64_t generation,
                           double target, SeekSleep sleep = {});

}  // namespace zuvan
