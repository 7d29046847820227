// The file named on a command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/neighbors_record.h"

namespace zuvan {

// The first argument after the program's path that does not begin with "-", is UTF-8 text and
// names an existing regular file (links followed), joined to `working_folder` when relative
// (an empty working folder leaves it relative). When no argument names one, the first such
// argument all the same, so that its open says what is wrong with it ("File not found: ...")
// as an open from the window does, instead of showing the empty window without a word. None
// when no argument qualifies.
std::optional<std::string> file_from_args(const std::vector<std::string>& args,
                                          const std::filesystem::path& working_folder);

// Body of the read-ahead thread: reads the start of the file (and, for a large file, its end)
// so that the system's cache holds them when the engine opens it, then finds its neighbours.
// Files on network file systems are not read. A shortcut (.lnk) gives nothing.
ReadAheadResult read_ahead(const std::string& path);

inline constexpr std::size_t kReadAheadChunk = 1 << 20;
inline constexpr std::size_t kReadAheadHead = 4 << 20;
inline constexpr std::size_t kReadAheadTailMin = 5 << 20;

}  // namespace zuvan
