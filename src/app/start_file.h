// The file named on a command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zuvan {

// The first argument after the program's path that does not begin with "-" and names an
// existing regular file (links followed), joined to `working_folder` when relative (an empty
// working folder leaves it relative). None when no argument qualifies.
std::optional<std::string> file_from_args(const std::vector<std::string>& args,
                                          const std::filesystem::path& working_folder);

}  // namespace zuvan
