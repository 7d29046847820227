// One running instance per user and data folder. The first instance listens on a local
// socket; a later launch hands it its command line and working folder and ends. Both sides
// check that the other belongs to the same user.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"

namespace zuvan {

// What a later launch hands over.
struct ForwardedLaunch {
  std::vector<std::string> args;  // its program path first
  std::string working_folder;     // empty when unknown
};

class InstanceListener {
 public:
  ~InstanceListener();
  // Starts accepting later launches; `on_launch` runs on the listener's thread.
  void start(std::function<void(ForwardedLaunch)> on_launch);

 private:
  friend class SingleInstance;
  int fd_ = -1;
  std::unique_ptr<std::thread> thread_;
};

class SingleInstance {
 public:
  // The socket's name for this user and data folder.
  static std::string socket_name(const std::filesystem::path& data_dir);

  enum class Role { First, Forwarded, Alone };
  struct Claim {
    Role role = Role::Alone;
    std::unique_ptr<InstanceListener> listener;  // First only
  };

  // Becomes the first instance (listening), or hands `launch` to the running one (Forwarded),
  // or, when the name is held by another user or no socket can be made, runs alone.
  static Claim claim_or_forward(const std::string& name, const ForwardedLaunch& launch);
};

// The message a later launch sends, and its reader (which refuses anything else).
std::string forwarded_launch_json(const ForwardedLaunch& launch);
Result<ForwardedLaunch> read_forwarded_launch(std::string_view text);

}  // namespace zuvan
