// The per-user data folder: settings.json and what the engine keeps (resume positions,
// caches, its log).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zuvan {

// The application's identifier; it names the data folder.
inline constexpr std::string_view kAppIdentifier = "com.brenic.zuvan";

// $XDG_CONFIG_HOME/com.brenic.zuvan when that variable is an absolute path, else
// ~/.config/com.brenic.zuvan. Never the temporary folder: any local user could plant files
// there. Empty when no home folder is known either. The folder is not created here.
std::filesystem::path data_dir();

// The same rule over given values: an unset, empty or relative variable counts as unset.
std::filesystem::path data_dir_from(std::optional<std::string_view> xdg_config_home,
                                    std::optional<std::string_view> home);

// Removes the temporary files that saves into the data folder (settings, window state) left
// behind when their process was killed in the middle of a save; a save still running in
// another process keeps its file.
void remove_stale_save_files(const std::filesystem::path& data_dir);

}  // namespace zuvan
