// A later launch of the program, handed over to the running instance.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/single_instance.h"

namespace zuvan {

class AppHandle;
class PlayerState;

// The files of later launches. Those that arrive while the player is still starting (before
// its start-up file is sent to the engine) wait and are opened after it, in launch order.
// Of two launches the later one's file is the one left open: a file whose launch was made
// before the newest launch whose file was opened (this process's own included, when it named
// one) is not opened, whichever process became the running instance.
class WaitingFiles {
 public:
  // `own`: this process's launch, when it named a start-up file.
  explicit WaitingFiles(std::optional<LaunchMoment> own = std::nullopt) : newest_(own) {}

  // Whether to open `path` now: false while the player starts (it is kept) and for a launch
  // made before the newest one opened. A launch of unknown moment counts as the newest.
  bool open_now(std::string path, std::optional<LaunchMoment> launched);
  // The player has started: the kept files to open, in launch order. From now on files are
  // not kept.
  std::vector<std::string> player_started();

 private:
  bool newest(const std::optional<LaunchMoment>& launched);

  std::mutex mutex_;
  bool started_ = false;
  std::vector<std::pair<std::optional<LaunchMoment>, std::string>> files_;
  std::optional<LaunchMoment> newest_;
};

// On the UI thread: brings the main window forward (a hidden window stays hidden) and opens
// the file the later launch names, on a thread of its own, or keeps it in `waiting` while the
// player is still starting. A relative name is taken only when the later launch's working
// folder is known.
void on_second_instance(const std::shared_ptr<AppHandle>& app, const ForwardedLaunch& launch,
                        WaitingFiles& waiting);

// After the player start (on its thread): opens the files that waited, in order, each as a
// later launch's file is opened.
void open_waiting_files(const std::shared_ptr<AppHandle>& app,
                        const std::shared_ptr<PlayerState>& player, WaitingFiles& waiting);

}  // namespace zuvan
