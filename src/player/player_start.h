// Starting the player: initialise the engine, observe its properties, start the event
// thread, act on the saved audio output and open the start-up file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zuvan {

class AppHandle;
class PlayerState;
class VideoSurface;

// Body of the player-start thread. `surface` is the window's video surface; none for an
// engine started with null outputs (the headless profile), which draws nowhere.
void start_player(std::shared_ptr<VideoSurface> surface, bool headless,
                  std::shared_ptr<AppHandle> app, std::optional<std::string> start_file,
                  std::shared_ptr<PlayerState> state);

// Records a start failure as the engine error, shows the window and tells the page.
void report_engine_error(PlayerState& state, AppHandle& app, std::string text);

// Shows and focuses the main window the first time it is called; later calls do nothing.
void reveal_main_window(PlayerState& state, AppHandle& app);

}  // namespace zuvan
