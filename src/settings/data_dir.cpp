/*
 * Works out the per-user data folder from XDG_CONFIG_HOME, else from a home folder taken from HOME
 * or, failing that, the account database. data_dir reads the process environment, and
 * data_dir_from applies the same rule to given values. An empty path stands for "no folder known",
 * which remove_stale_save_files checks.
 */
#include "settings/data_dir.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/build.h"
#include "core/temp_files.h"
#include "settings/window_state.h"

namespace zuvan {

namespace {

std::optional<std::string_view> absolute(std::optional<std::string_view> value) {
  if (value && value->starts_with('/')) return value;
  return std::nullopt;
}

std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

// The home folder of the account, for a process started without HOME.
std::optional<std::string> account_home() {
  // The buffer size is fixed: an entry that does not fit makes getpwuid_r fail, and the result is
  // none.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

}  // namespace

std::filesystem::path data_dir_from(std::optional<std::string_view> xdg_config_home,
                                    std::optional<std::string_view> home) {
  // For example, "/x" gives "/x/{kAppIdentifier}", while "cfg" (relative) or "" falls through to
  // the home folder.
  if (const auto config = absolute(xdg_config_home)) {
    return std::filesystem::path(*config) / kAppIdentifier;
  }
  if (const auto h = absolute(home)) {
    return std::filesystem::path(*h) / ".config" / kAppIdentifier;
  }
  return {};
}

std::filesystem::path data_dir() {
  std::optional<std::string> home;
  if (const auto h = absolute(env("HOME"))) {
    home = std::string(*h);
  } else {
    home = account_home();
  }
  return data_dir_from(env("XDG_CONFIG_HOME"),
                       home ? std::optional<std::string_view>(*home) : std::nullopt);
}

void remove_stale_save_files(const std::filesystem::path& data_dir) {
  // With no folder known there is nothing to clean; the result of the removal is discarded, so
  // failures here are silent.
  if (data_dir.empty()) return;
  (void)remove_stale_temp_files(data_dir, {"settings.json", kWindowStateFile});
}

}  // namespace zuvan
