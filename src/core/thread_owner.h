// Threads with an owner. Every thread the program starts belongs to a ThreadOwner, which asks it
// to stop and joins it before anything the thread uses goes away: the player's threads belong to
// the player's state, a save's to the editor's state, the shell's to the shell.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.h"

namespace zuvan {

class ThreadOwner {
 public:
  using Body = std::function<void(std::stop_token)>;
  using Clock = std::chrono::steady_clock;

  ThreadOwner();
  ThreadOwner(const ThreadOwner&) = delete;
  ThreadOwner& operator=(const ThreadOwner&) = delete;
  // Asks every thread to stop and waits for them (stop_and_join).
  ~ThreadOwner();

  // Starts `body` on a new thread that carries `name` (the system shows 15 bytes of it). The body
  // is handed the owner's stop token: a thread that waits or loops checks it and ends soon after a
  // stop is asked for. What the body throws ends only its thread and is logged. Fails with
  // "failed to spawn thread: {system text}" when the system refuses a thread, and with
  // "the program is closing" once a stop was asked for.
  template <class F>
  Status start(std::string name, F body) {
    if constexpr (std::is_copy_constructible_v<F>) {
      return start_body(std::move(name), Body(std::move(body)));
    } else {
      // A body that can only be moved (it holds a thread handle, say) is kept behind a pointer.
      auto held = std::make_shared<F>(std::move(body));
      return start_body(std::move(name), [held](std::stop_token stop) { (*held)(stop); });
    }
  }

  // Sets every thread's stop token; from now on no thread starts.
  void request_stop();
  bool stop_requested() const;

  // Waits until every thread has ended, at most until `deadline`, and joins those that ended. A
  // thread of this owner that calls it does not wait for itself. Gives the names of the threads
  // still running (none: all are joined).
  std::vector<std::string> join_until(Clock::time_point deadline);

  // request_stop, then waits for every thread without a limit.
  void stop_and_join();

  // The threads started that have not ended yet.
  std::size_t running() const;

 private:
  Status start_body(std::string name, Body body);

  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// Runs `work` on a thread of `owner` that carries `name` and waits for it at most `limit`: true
// when it ended in time. Work that takes longer (a call into a stuck engine) goes on alone, and
// `owner` joins it with its other threads (join_until names it while it runs), so `work` must
// capture only what it owns (shared pointers, copies). A thread that `owner` does not start
// gives false at once; what the work throws ends only it.
bool run_with_limit(ThreadOwner& owner, std::string name, std::function<void()> work,
                    std::chrono::milliseconds limit);

// Waits `duration`, or less when `stop` is asked for first: true when the whole time passed.
bool wait_unless_stopped(const std::stop_token& stop, std::chrono::milliseconds duration);

}  // namespace zuvan
