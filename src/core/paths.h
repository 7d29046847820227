// Path texts as the player compares them. Paths are the system's bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvan {

// The text after the last "." of the path's last component, when that dot is not the name's
// first character; none for a root, "..", or a name without such a dot. A name ending in a
// dot has an empty extension.
std::optional<std::string_view> path_extension(std::string_view path);

// The path as an absolute path (joined to the working folder when relative), so that the
// engine never reads a name such as "-" or "x://y" as standard input or a protocol.
std::string absolute_path(std::string_view path);

}  // namespace zuvan
