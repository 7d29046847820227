/*
 * Builds and parses the names of temporary files that carry their writer's process id, and deletes
 * those whose writer is gone. temp_file_owner is the inverse of temp_file_name, so
 * remove_stale_temp_files can read each directory entry back to a pid and ask still_runs whether
 * that process exists.
 */
#include "core/temp_files.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/numbers.h"

namespace zuvan {

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// kill with signal 0 only probes. Any error but ESRCH (no such process), EPERM among them, counts
// as running, so a file is kept whenever its writer's state is unclear.
bool still_runs(pid_t pid) {
  // EPERM: it runs, as another user.
  return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

std::string temp_file_name(std::string_view target, pid_t pid, std::optional<std::uint64_t> n) {
  std::string name(target);
  name += "." + numbers::integer(std::int64_t{pid});
  if (n) name += "." + numbers::integer(*n);
  return name + ".tmp";
}

std::optional<pid_t> temp_file_owner(std::string_view name, std::string_view target) {
  if (!name.starts_with(target) || !name.ends_with(".tmp")) return std::nullopt;
  name.remove_prefix(target.size());
  name.remove_suffix(4);
  if (!name.starts_with('.')) return std::nullopt;
  name.remove_prefix(1);
  const auto dot = name.find('.');
  const std::string_view pid = name.substr(0, dot);
  // Example: for target "state.json", "state.json.1234.7.tmp" is cut to "1234.7" and gives pid
  // 1234. "state.json.1234..tmp" has an empty count and gives none.
  if (dot != std::string_view::npos && !all_digits(name.substr(dot + 1))) return std::nullopt;
  if (!all_digits(pid)) return std::nullopt;
  const auto value = numbers::parse_int(pid);
  if (!value || *value <= 0 || *value > std::int64_t{INT32_MAX}) return std::nullopt;
  return static_cast<pid_t>(*value);
}

int remove_stale_temp_files(const std::filesystem::path& folder,
                            std::initializer_list<std::string_view> targets) {
  int removed = 0;
  std::error_code ec;
  // On an unreadable folder the iterator starts at its end, and nothing is removed.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    for (const std::string_view target : targets) {
      const auto owner = temp_file_owner(name, target);
      // A name whose writer still runs is tried against the remaining targets. The first target
      // whose writer is gone ends the search, whether or not anything was unlinked.
      if (!owner || still_runs(*owner)) continue;
      // Only files (or links): never a folder of that name.
      if (entry.is_symlink(ec) || entry.is_regular_file(ec)) {
        if (::unlink(entry.path().c_str()) == 0) ++removed;
      }
      break;
    }
  }
  return removed;
}

}  // namespace zuvan
