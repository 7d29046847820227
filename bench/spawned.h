// A program started for one measured run, in a process group of its own, with its output
// thrown away; it is asked to end (SIGTERM) when the run is over and killed with all its
// group when it does not end in time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/result.h"

namespace zuvan::bench {

class Spawned {
 public:
  static Result<Spawned> start(const std::vector<std::string>& argv);
  Spawned(Spawned&& other) noexcept;
  Spawned& operator=(Spawned&&) = delete;
  Spawned(const Spawned&) = delete;
  ~Spawned();

  pid_t pid() const { return pid_; }
  // Whether the program has ended (it is then waited for).
  bool ended();
  // SIGTERM, then SIGKILL to its group after `grace`; waits for it.
  void stop(std::chrono::milliseconds grace = std::chrono::seconds(10));

 private:
  explicit Spawned(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
};

}  // namespace zuvan::bench
