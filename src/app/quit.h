// The main window's events that the program acts on: a close request becomes an orderly quit,
// and a maximised mini window hands back to the normal window.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace zuvan {

class AppHandle;
class PlayerState;

// On the UI thread, for a close request of the main window. Gives true when the close is held
// back: the first request leaves mini mode and full screen, hides the window and starts the
// quit thread. Without a registered player (setup never finished) and for a later request it
// gives false, and the shell closes the window.
bool handle_close_request(const std::shared_ptr<AppHandle>& app);

// On the UI thread, for a set-up that failed once the player was registered (its reason said
// already, a page that cannot be built): the same quit as a close request's, which stops the
// engine and the program's threads, ending the program with `code`. A quit already running
// ends it as it would have; without a registered player the shell exits with `code` at once.
void quit_after_failed_setup(const std::shared_ptr<AppHandle>& app, int code);

// On the UI thread, after the main window was resized: a mini window that was maximised hands
// back to the normal window.
void handle_resize(const std::shared_ptr<AppHandle>& app);

struct QuitWaits {
  std::chrono::milliseconds job = std::chrono::seconds(2);  // for a cancelled edit job
  std::chrono::milliseconds poll = std::chrono::milliseconds(50);
  std::chrono::milliseconds engine = std::chrono::seconds(2);  // for the engine's events thread
  // For the engine to take the position save and the quit command.
  std::chrono::milliseconds engine_calls = std::chrono::seconds(2);
};

// Body of the quit thread: stops a running edit job (waiting a while for it), saves the
// playback position, stops the engine and waits for its events thread, then asks the shell to
// exit with `code`. Every wait is bounded, so the program ends even when the engine is stuck.
void quit_app(const std::shared_ptr<AppHandle>& app, const std::shared_ptr<PlayerState>& player,
              QuitWaits waits = {}, int code = 0);

// How long the program's end waits for its threads.
inline constexpr auto kThreadsAtExitWait = std::chrono::seconds(3);

// The program's end, after its event loop (or the headless program's quit) has finished: stops
// and joins every thread of the program but the calling one, waiting at most kThreadsAtExitWait,
// and names those still running on standard error (only a call into a stuck engine keeps one).
void end_program_threads(AppHandle& app);

}  // namespace zuvan
