// Showing a file in the desktop's file manager: the file manager's ShowItems call on the
// session bus (org.freedesktop.FileManager1), which opens its folder with the file selected;
// without that service, the folder opened with the default application for folders. Paths
// reach the file manager as file URIs, never through a command line.
#pragma once

#include <chrono>
#include <string>

#include "core/result.h"

namespace zuvan {

// `path` must be absolute. The error text is the last failure's (the folder's opening).
Status show_in_file_manager(const std::string& path);

// How long the file manager may take to answer (it may have to start first).
inline constexpr auto kFileManagerAnswer = std::chrono::seconds(10);

}  // namespace zuvan
