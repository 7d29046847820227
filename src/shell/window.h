// A window of the shell as the native side sees it: showing, focus, full screen, maximised,
// its geometry and the monitors it can lie on (for the mini player), and the progress the
// desktop shows for it outside the window (the launcher's progress bar).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/result.h"

namespace zuvan {

// An outer position in physical pixels (the top-left corner of the window's frame).
struct WindowPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const WindowPosition&) const = default;
};

// A size in pixels: physical for the inner size, logical for a minimum size.
struct WindowSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const WindowSize&) const = default;
};

// A monitor: its scale factor and its work area (without panels and docks), in physical
// pixels.
struct Monitor {
  double scale = 1;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const Monitor&) const = default;
};

// Where the window manager has put the window: its outer position and inner size (physical
// pixels), and whether it is maximised or full screen.
struct WindowFrame {
  WindowPosition position;
  WindowSize size;
  bool maximized = false;
  bool fullscreen = false;

  bool operator==(const WindowFrame&) const = default;
};

// What the desktop shows of the window's progress: none, or a bar while playing or paused.
enum class ProgressState { None, Normal, Paused };

// Operations are carried out on the UI thread in the order asked; queries are answered on the
// UI thread (at once when asked there), after the operations asked before them.
class Window {
 public:
  virtual ~Window() = default;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  // Gives the window the keyboard focus; a hidden window stays hidden.
  virtual Status set_focus() = 0;
  virtual Status unminimize() = 0;
  virtual Status set_fullscreen(bool on) = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Result<bool> is_maximized() = 0;

  // Maximises the window, or gives it back its size from before.
  virtual Status set_maximized(bool on) = 0;
  virtual Status set_decorations(bool on) = 0;
  virtual Status set_always_on_top(bool on) = 0;
  virtual Status set_min_size(WindowSize logical) = 0;
  virtual Status set_size(WindowSize physical) = 0;
  virtual Status set_position(WindowPosition physical) = 0;
  virtual Result<WindowPosition> outer_position() = 0;
  virtual Result<WindowSize> inner_size() = 0;
  // The monitor that holds the window; none when it is on none.
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
  virtual Result<std::vector<Monitor>> available_monitors() = 0;

  // The window as the window manager has last placed it; none when the window is gone.
  virtual std::optional<WindowFrame> frame();
  // Waits until `placed` holds for the window as the window manager places it, after the
  // operations asked before have been carried out, at most `limit`; whether it held. The
  // window manager answers an operation a moment later, and an operation asked while it has
  // not yet answered the one before can be lost (a larger minimum size with a larger size):
  // whoever reshapes the window step by step waits for each step. On the UI thread, where the
  // window manager's answers arrive, it does not wait: it tells whether `placed` holds now.
  virtual bool wait_until_placed(const std::function<bool(const WindowFrame&)>& placed,
                                 std::chrono::milliseconds limit);

  // The progress shown for the window outside it; `percent` (0 to 100) with a bar only.
  virtual Status set_launcher_progress(ProgressState state,
                                       std::optional<std::uint64_t> percent) = 0;
};

// For a window whose operations take effect at once: what its queries answer.
inline std::optional<WindowFrame> Window::frame() {
  auto position = outer_position();
  auto size = inner_size();
  if (!position || !size) return std::nullopt;
  const auto maximized = is_maximized();
  const auto fullscreen = is_fullscreen();
  return WindowFrame{*position, *size, maximized && *maximized, fullscreen && *fullscreen};
}

inline bool Window::wait_until_placed(const std::function<bool(const WindowFrame&)>& placed,
                                      std::chrono::milliseconds) {
  const auto now = frame();
  return now && placed(*now);
}

}  // namespace zuvan
