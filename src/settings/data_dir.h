// The per-user data folder: settings.json and what the engine keeps (resume positions,
// caches, its log).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zuvan {

// $XDG_CONFIG_HOME/{identifier} when that variable is an absolute path, else
// ~/.config/{identifier} (kAppIdentifier, core/build.h). Never the temporary folder: any local user
// could plant files there. Empty when no home folder is known either. The folder is not created
// here.
std::filesystem::path data_dir();

// The same rule over given values: an unset, empty or relative variable counts as unset.
std::filesystem::path data_dir_from(std::optional<std::string_view> xdg_config_home,
                                    std::optional<std::string_view> home);

// Removes the temporary files that saves into the data folder (settings, window state) left
// behind when their process was killed in the middle of a save; a save still running in
// another process keeps its file.
void remove_stale_save_files(const std::filesystem::path& data_dir);

}  // namespace zuvan
