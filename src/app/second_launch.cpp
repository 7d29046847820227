#include "app/second_launch.h"

#include <algorithm>
#include <utility>

#include "app/start_file.h"
#include "engine/player_state.h"
#include "player/open_file.h"
#include "shell/app_handle.h"

namespace zuvan {

void on_second_instance(const std::shared_ptr<AppHandle>& app, const ForwardedLaunch& launch,
                        WaitingFiles& waiting) {
  if (auto window = app->find_window("main")) {
    (void)window->unminimize();
    (void)window->set_focus();
  }
  std::vector<std::string> args = launch.args;
  if (launch.working_folder.empty()) {
    // Without the later launch's folder a relative name would be looked up in this
    // instance's folder and could open a different file.
    std::erase_if(args, [first = true](const std::string& a) mutable {
      const bool program = std::exchange(first, false);
      return !program && !a.starts_with('/');
    });
  }
  const auto file = file_from_args(args, launch.working_folder);
  if (!file || !waiting.open_now(*file, launch.launched)) return;
  auto player = app->states().player.copy();
  if (!player) return;
  // Off the UI thread: the open saves the position of the file being left, which waits for the
  // engine. A player that is stopping opens nothing.
  (void)player->threads.start("forwarded-open", [app, player, path = *file](std::stop_token) {
    open_forwarded_file(app, player, path);
  });
}

bool WaitingFiles::newest(const std::optional<LaunchMoment>& launched) {
  if (launched && newest_ && *launched < *newest_) return false;
  if (launched) newest_ = launched;
  return true;
}

bool WaitingFiles::open_now(std::string path, std::optional<LaunchMoment> launched) {
  std::lock_guard lock(mutex_);
  if (!started_) {
    files_.emplace_back(launched, std::move(path));
    return false;
  }
  return newest(launched);
}

std::vector<std::string> WaitingFiles::player_started() {
  std::lock_guard lock(mutex_);
  started_ = true;
  // Launch order; one of unknown moment after those known, in the order they came.
  std::stable_sort(files_.begin(), files_.end(), [](const auto& a, const auto& b) {
    return a.first && (!b.first || *a.first < *b.first);
  });
  std::vector<std::string> open;
  for (auto& [launched, path] : std::exchange(files_, {})) {
    if (newest(launched)) open.push_back(std::move(path));
  }
  return open;
}

void open_waiting_files(const std::shared_ptr<AppHandle>& app,
                        const std::shared_ptr<PlayerState>& player, WaitingFiles& waiting) {
  for (auto& path : waiting.player_started())
    open_forwarded_file(app, player, std::move(path));
}

}  // namespace zuvan
