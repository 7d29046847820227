// The shell built-ins that the page of the main window may call, one row each: the name and its
// arguments' keys and kinds, read as the commands' arguments are (commands/command_args.h). The
// window answers them (desktop/window_builtins.h), the page's capability is their names (app/
// app_context.h), and the native side's report lists them for the page's tests.
#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>

#include "commands/command_args.h"

namespace zuvan::bridge {

namespace builtin {
inline constexpr std::string_view kSetFullscreen = "shell:window_set_fullscreen";
inline constexpr std::string_view kIsFullscreen = "shell:window_is_fullscreen";
inline constexpr std::string_view kSetTitle = "shell:window_set_title";
inline constexpr std::string_view kStartDragging = "shell:window_start_dragging";
inline constexpr std::string_view kStartResizeDragging = "shell:window_start_resize_dragging";
inline constexpr std::string_view kFocusWebView = "shell:webview_set_focus";
// The system's dialog for choosing files to open (desktop/file_dialog.h).
inline constexpr std::string_view kOpenDialog = "shell:dialog_open";
}  // namespace builtin

// The directions "shell:window_start_resize_dragging" takes, as the window's edges are named.
inline constexpr std::array<std::string_view, 8> kResizeDirections = {
    "North", "South", "East", "West", "NorthEast", "NorthWest", "SouthEast", "SouthWest"};

struct BuiltinRow {
  std::string_view name;
  ArgList args;  // the arguments' keys and kinds, in the order the window reads them
};

inline constexpr std::array<BuiltinRow, 7> kShellBuiltins = {{
    {builtin::kSetFullscreen, {{"fullscreen", ArgKind::Bool}}},
    {builtin::kIsFullscreen, {}},
    {builtin::kSetTitle, {{"title", ArgKind::Text}}},
    {builtin::kStartDragging, {}},
    // One of kResizeDirections.
    {builtin::kStartResizeDragging, {{"direction", ArgKind::Text}}},
    {builtin::kFocusWebView, {}},
    {builtin::kOpenDialog,
     {{"title", ArgKind::Text}, {"multiple", ArgKind::Bool}, {"filters", ArgKind::DialogFilters}}},
}};

// The row of `name`; none for a name that is no built-in.
const BuiltinRow* find_builtin(std::string_view name);

// Every built-in's name.
std::set<std::string> shell_builtin_names();

}  // namespace zuvan::bridge
