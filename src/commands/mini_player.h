// The mini player: the main window made small, undecorated and always on top near the
// bottom-right corner of its monitor, and back. While it is on, MiniState keeps the normal
// window's geometry; the mini window's last rectangle is kept in the settings ("miniRect")
// and used again while it still lies on a monitor.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "commands/command_call.h"
#include "settings/settings.h"
#include "shell/window.h"

namespace zuvan {

class AppHandle;
class PlayerState;
struct MiniState;

inline constexpr double kMiniDefaultAspect = 16.0 / 9.0;
// A switch into or out of mini mode reshapes the window in steps and waits for the window
// manager to place it after each (leaving full screen or maximised, the mini window in its
// place, the normal window back): at most this long a step, then the switch goes on.
inline constexpr auto kWindowManagerLimit = std::chrono::seconds(3);
inline constexpr WindowSize kMiniMinSize{200, 112};  // logical pixels
inline constexpr WindowSize kNormalMinSize{480, 300};

// Where the mini window goes (outer position, inner size, physical pixels): the saved
// rectangle when its centre lies in a monitor's work area (left and top edges included, right
// and bottom ones not); else, on the current monitor, 400 pixels wide per unit of its scale
// with the aspect (clamped to 0.5 .. 3; 16/9 when none, not finite or not above 0), at least
// 112 high per unit of scale and at most as high as wide, 16 pixels per unit of scale from the
// work area's right and bottom edges; else 400 x 225 at the normal window's position.
MiniRect mini_window_rect(std::optional<double> aspect, const std::optional<Monitor>& current,
                          const std::optional<MiniRect>& saved,
                          const std::vector<Monitor>& monitors, WindowPosition normal);

// Arguments `on` (bool) and `aspect` (number or null). Answers whether mini mode is on.
Answer set_mini(CommandCall& call);

// Leaves mini mode when it is on: the mini window's rectangle is saved as miniRect (in
// settings.json), then the window gets back its normal geometry, decorations and minimum size,
// maximised again when it was or when `maximize` asks for it. Off the UI thread it returns
// once the window manager has placed the normal window. Whether mini mode was on.
bool leave_mini_mode(AppHandle& app, PlayerState& player, MiniState& mini, bool maximize = false);

// Body of the thread that a maximised mini window starts: the window leaves mini mode and ends
// up maximised, and the page hears "player://mini" false.
void leave_mini_maximized(const std::shared_ptr<AppHandle>& app);

}  // namespace zuvan
