// The user's own folders.
#pragma once

#include <filesystem>

namespace zuvan {

// The user's Pictures folder (the XDG one), else "Pictures" in the home folder.
std::filesystem::path pictures_folder();

}  // namespace zuvan
