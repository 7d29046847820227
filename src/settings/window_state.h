// The main window's size, position and maximised state, kept in ".window-state.json" in the
// data folder between runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace zuvan {

struct WindowState {
  int width = 0, height = 0;
  int x = 0, y = 0;
  bool maximized = false;

  bool operator==(const WindowState&) const = default;
};

inline constexpr const char* kWindowStateFile = ".window-state.json";

// The saved state of the window "main"; none when the file is missing, malformed or holds
// a size that is not positive.
std::optional<WindowState> load_window_state(const std::filesystem::path& data_dir);
// Writes the state of the window "main", replacing the file whole (core/atomic_write.h).
Status save_window_state(const std::filesystem::path& data_dir, const WindowState& state);

}  // namespace zuvan
