// Temporary files of saves, written beside their target and renamed over it. Each one's name
// tells the process that wrote it, so that the ones left by a process that was killed in the
// middle of a save can be told from those of a save still running.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace zuvan {

// "{target}.{pid}.tmp", or "{target}.{pid}.{n}.tmp" for the n-th save of that process.
std::string temp_file_name(std::string_view target, pid_t pid,
                           std::optional<std::uint64_t> n = std::nullopt);

// The process that wrote `name` as a temporary file of `target`; none for any other name.
std::optional<pid_t> temp_file_owner(std::string_view name, std::string_view target);

// Removes the temporary files of `targets` in `folder` whose writer no longer runs; those of
// running processes, this one included, stay. Gives how many were removed.
int remove_stale_temp_files(const std::filesystem::path& folder,
                            std::initializer_list<std::string_view> targets);

}  // namespace zuvan
