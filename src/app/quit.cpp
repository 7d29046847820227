#include "app/quit.h"

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/mini_player.h"
#include "commands/mini_state.h"
#include "commands/program_threads.h"
#include "core/caught.h"
#include "core/join_handle.h"
#include "core/text.h"
#include "editor/edit_state.h"
#include "editor/jobs/edit_job.h"
#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "player/open_file.h"
#include "player/resume_entries.h"
#include "shell/app_handle.h"

namespace zuvan {

namespace {

std::atomic<bool> leave_mini_in_progress{false};

// Names the threads that a wait of the quit left running, on standard error.
void log_running(std::string_view what, const std::vector<std::string>& running) {
  if (running.empty()) return;
  std::string names;
  for (const auto& name : running)
    names += (names.empty() ? "" : ", ") + name;
  log_stderr("the quit left " + std::string(what) + "'s threads running: " + names);
}

bool mini_mode_on(AppHandle& app) {
  auto mini = app.states().mini.copy();
  return mini && mini->saved.with([](const auto& saved) { return saved.has_value(); });
}

// Whether mini mode is on with the window maximised: a mini window that was maximised.
bool mini_window_maximized(AppHandle& app) {
  if (!mini_mode_on(app)) return false;
  auto window = app.find_window("main");
  if (!window) return false;
  const auto maximized = window->is_maximized();
  return maximized && *maximized;
}

// Body of the leave-mini thread, for a mini window that was maximised; one runs at a time. A
// mini window maximised again while it ran (the page told, mini mode entered anew) found it
// running and was passed over: it is handled before the thread ends.
void leave_mini_thread(const std::shared_ptr<AppHandle>& app) {
  do {
    try {
      leave_mini_maximized(app);
    } catch (...) {
      // The flag is cleared in every case, so that a later maximise is handled again.
      log_caught("leaving a maximised mini window failed");
    }
    leave_mini_in_progress = false;
  } while (mini_window_maximized(*app) && !leave_mini_in_progress.exchange(true));
}

// Cancels the running edit job and waits a while for its thread to empty the slot (a save still
// checking its request is in the slot too: the cancel stops its probes and it starts nothing).
// A job whose cancel removed what it made (a GIF's or clip's engine ends its run first) is not
// waited for. The slot's lock is only ever held briefly; the quit still waits for it only
// within a limit.
void stop_edit_job(EditState& edit, const QuitWaits& waits) {
  using Clock = std::chrono::steady_clock;
  bool running = false;
  const bool looked = edit.job.try_with_until(Clock::now() + waits.job, [&](const auto& job) {
    running = job != nullptr && !cancel_edit_job(*job);
  });
  // No save starts from now on; the one running ends with its cancel.
  edit.threads.request_stop();
  if (!looked || !running) return;
  const auto deadline = Clock::now() + waits.job;
  while (Clock::now() < deadline) {
    bool empty = false;
    if (!edit.job.try_with_until(deadline, [&](const auto& job) { empty = job == nullptr; }))
      return;
    if (empty) break;
    std::this_thread::sleep_for(waits.poll);
  }
  // The job's thread empties the slot in its last step.
  log_running("the save", edit.threads.join_until(deadline));
}

// On the UI thread: the first call leaves mini mode and full screen, hides the window and
// starts the quit thread, which ends the program with `code`; gives false without a registered
// player and when a quit runs already.
bool start_quit(const std::shared_ptr<AppHandle>& app, int code) {
  auto player = app->states().player.copy();
  if (!player) return false;
  if (player->quitting.exchange(true)) return false;  // a later request passes
  // On the UI thread, without waiting for a switch of mini mode that may be waiting for it.
  if (auto mini = app->states().mini.copy()) leave_mini_mode(*app, *player, *mini);
  if (auto window = app->find_window("main")) {
    if (auto full = window->is_fullscreen(); full && *full) (void)window->set_fullscreen(false);
    (void)window->hide();
  }
  // The shell owns the quit's thread; without one the quit runs here, within its bounds.
  if (!app->threads().start(
          "quit", [app, player, code](std::stop_token) { quit_app(app, player, {}, code); })) {
    quit_app(app, player, {}, code);
  }
  return true;
}

}  // namespace

bool handle_close_request(const std::shared_ptr<AppHandle>& app) {
  return start_quit(app, 0);
}

void quit_after_failed_setup(const std::shared_ptr<AppHandle>& app, int code) {
  if (start_quit(app, code)) return;
  if (!app->states().player.copy()) app->exit(code);
}

void handle_resize(const std::shared_ptr<AppHandle>& app) {
  if (!mini_window_maximized(*app)) return;
  if (leave_mini_in_progress.exchange(true)) return;
  if (!app->threads().start("leave-mini", [app](std::stop_token) { leave_mini_thread(app); })) {
    leave_mini_in_progress = false;
  }
}

void quit_app(const std::shared_ptr<AppHandle>& app, const std::shared_ptr<PlayerState>& player,
              QuitWaits waits, int code) {
  try {
    if (auto edit = app->states().edit.copy()) stop_edit_job(*edit, waits);
    // A stuck engine never answers: the save and the quit get a bounded time, and whatever
    // is still waiting for the engine then is left behind, on a thread of the player's.
    (void)run_with_limit(
        player->threads, "engine-quit",
        [player] {
          save_watch_later(*player);
          if (player->engine) (void)engine_command(*player->engine, {"quit"});
        },
        waits.engine_calls);
    const auto engine_deadline = std::chrono::steady_clock::now() + waits.engine;
    player->event_thread_done.with([&](std::shared_ptr<OneShot>& done) {
      if (auto d = std::exchange(done, nullptr)) d->wait_for(waits.engine);
    });
    // An entry the engine took while a file was still loading goes back for the next run.
    put_back_resume_entries(*player);
    // The player's threads end with the engine: its event thread, a scan, a seek's watchdog, an
    // index. One still in a call into a stuck engine is left to the program's end.
    player->threads.request_stop();
    log_running("the player", player->threads.join_until(engine_deadline));
  } catch (...) {
    // Whatever went wrong, the program still ends.
    log_caught("the quit's save failed");
  }
  app->exit(code);
}

void end_program_threads(AppHandle& app) {
  log_running("the program",
              stop_program_threads(app, std::chrono::steady_clock::now() + kThreadsAtExitWait));
}

}  // namespace zuvan
