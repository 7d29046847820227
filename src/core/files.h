// Small file helpers over POSIX calls, with errors as values.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace zuvan {

// Reads a whole regular file of at most `max_bytes`. A FIFO, a device, a folder or a larger
// file is refused without blocking and without reading it whole.
Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// Creates a file that must not exist yet (never through a link) with `mode` and writes the
// whole text in one write; a file that is left half written is removed. Fails with the
// system's text, "File exists" when the name is taken.
Status write_new_file(const std::filesystem::path& path, std::string_view text, mode_t mode);

// Creates a folder and every missing parent, each with `mode`; an existing folder (or a link
// to one) is fine and keeps its mode. The error text is the system's (system_error_text).
Status create_folders(const std::filesystem::path& path, mode_t mode);

}  // namespace zuvan
