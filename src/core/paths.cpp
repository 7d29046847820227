/*
 * Extracts the extension of a path's last component, and makes a path absolute, returning the text
 * unchanged when the filesystem call fails.
 */
#include "core/paths.h"

#include <filesystem>
#include <system_error>

namespace zuvan {

std::optional<std::string_view> path_extension(std::string_view path) {
  // Trailing slashes are dropped but a lone "/" is kept, so "a/b.txt/" gives "txt".
  while (path.size() > 1 && path.back() == '/')
    path.remove_suffix(1);
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "..") return std::nullopt;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::string absolute_path(std::string_view path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
  if (ec) return std::string(path);
  return absolute.string();
}

}  // namespace zuvan
