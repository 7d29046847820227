// One running instance per user and data folder. The first instance holds a lock file and
// listens on a local socket beside it, in a folder that only this user can enter; a later
// launch hands it its command line and working folder and ends. Both sides also check that
// the other belongs to the same user.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"

namespace zuvan {

// When a launch was made: its process's start (clock ticks after boot), then the process id,
// which orders two processes started in the same tick. Of two launches the later one is the
// one the user made last, whichever of them became the running instance.
struct LaunchMoment {
  std::int64_t start_ticks = 0;
  std::int64_t pid = 0;
  auto operator<=>(const LaunchMoment&) const = default;
};

// This process's launch moment; none when the system does not tell its start.
std::optional<LaunchMoment> this_launch();

// What a later launch hands over.
struct ForwardedLaunch {
  std::vector<std::string> args;  // its program path first
  std::string working_folder;     // empty when unknown
  std::optional<LaunchMoment> launched;
};

class InstanceListener {
 public:
  ~InstanceListener();
  // Starts accepting later launches; `on_launch` runs on the listener's thread.
  void start(std::function<void(ForwardedLaunch)> on_launch);

 private:
  friend class SingleInstance;
  int fd_ = -1;
  int lock_fd_ = -1;  // held while this instance runs
  std::unique_ptr<std::thread> thread_;
};

// Where the lock file and the socket are: a folder that only this user can enter, and the
// name the two files share (".lock", ".sock").
struct InstancePlace {
  std::filesystem::path folder;
  std::string name;
};

class SingleInstance {
 public:
  // The user's runtime folder ($XDG_RUNTIME_DIR, when it is an absolute path to a folder of
  // this user that only this user can enter) with a name keyed by the data folder; else the
  // data folder itself.
  static InstancePlace place_for(const std::filesystem::path& data_dir);

  enum class Role { First, Forwarded, Alone };
  struct Claim {
    Role role = Role::Alone;
    std::unique_ptr<InstanceListener> listener;  // First only
    std::string problem;                         // Alone: why
  };

  // Becomes the first instance (listening), or hands `launch` to the running one
  // (Forwarded). Runs alone, with the reason, when the place cannot be made private to this
  // user or no socket can be made there; a folder that others could enter is never used.
  static Claim claim_or_forward(const InstancePlace& place, const ForwardedLaunch& launch);
};

// The message a later launch sends, and its reader (which refuses anything else).
std::string forwarded_launch_json(const ForwardedLaunch& launch);
Result<ForwardedLaunch> read_forwarded_launch(std::string_view text);

}  // namespace zuvan
