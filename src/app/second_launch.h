// A later launch of the program, handed over to the running instance.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/single_instance.h"

namespace zuvan {

class AppHandle;
class PlayerState;

// The files of later launches that arrive while the player is still starting (before its
// start-up file is sent to the engine): kept in the order they came, and opened after it.
class WaitingFiles {
 public:
  // Keeps `path` until the player has started; false when it already has (open it now).
  bool keep(std::string path);
  // The player has started: the kept files, oldest first. Later files are not kept.
  std::vector<std::string> player_started();

 private:
  std::mutex mutex_;
  bool started_ = false;
  std::vector<std::string> files_;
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
