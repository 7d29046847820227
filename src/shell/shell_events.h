// The page events the window itself sends (the web view's size, the window's focus, files
// dragged over the page), each name spelled once.
#pragma once

#include <array>
#include <string_view>

namespace zuvan::shell_events {

inline constexpr std::string_view kFocusChanged = "shell://focus-changed";
inline constexpr std::string_view kResized = "shell://resized";
inline constexpr std::string_view kDragDrop = "shell://drag-drop";

inline constexpr std::array<std::string_view, 3> kAll = {kFocusChanged, kResized, kDragDrop};

// The types of "shell://drag-drop": a drag came in, moved over the page, left it, or dropped.
inline constexpr std::string_view kDragEnter = "enter";
inline constexpr std::string_view kDragOver = "over";
inline constexpr std::string_view kDragLeave = "leave";
inline constexpr std::string_view kDrop = "drop";
inline constexpr std::array<std::string_view, 4> kDragDropTypes = {kDragEnter, kDragOver,
                                                                   kDragLeave, kDrop};

}  // namespace zuvan::shell_events
