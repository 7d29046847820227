#include "process_tree.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "core/numbers.h"

namespace zuvan::bench {
namespace {

// The fields of /proc/PID/stat that the tree needs.
struct ProcStat {
  std::string name;
  pid_t parent = 0;
  std::int64_t cpu_ticks = 0;  // utime + stime + cutime + cstime
};

std::optional<ProcStat> read_stat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The name stands in parentheses and may hold spaces and parentheses itself.
  const auto open = line.find('(');
  const auto close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  ProcStat stat;
  stat.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 1));
  std::vector<std::string> fields;  // fields[0] is the third field of the line (the state)
  for (std::string field; rest >> field;)
    fields.push_back(field);
  if (fields.size() < 15) return std::nullopt;
  const auto parent = numbers::parse_int(fields[1]);
  if (!parent) return std::nullopt;
  stat.parent = static_cast<pid_t>(*parent);
  for (std::size_t i = 11; i <= 14; ++i)  // fields 14 to 17 of the line
    stat.cpu_ticks += numbers::parse_int(fields[i]).value_or(0);
  return stat;
}

// The process and all its descendants, found by the parent links in /proc.
std::map<pid_t, ProcStat> tree_stats(pid_t root) {
  std::map<pid_t, ProcStat> all;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const auto pid = numbers::parse_int(entry.path().filename().string());
    if (!pid) continue;
    if (auto stat = read_stat(static_cast<pid_t>(*pid))) all.emplace(*pid, std::move(*stat));
  }
  std::map<pid_t, ProcStat> tree;
  if (auto it = all.find(root); it != all.end()) tree.insert(*it);
  // Each pass adds the children of the processes found so far, until none is new.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, stat] : all) {
      if (!tree.contains(pid) && tree.contains(stat.parent)) {
        tree.emplace(pid, stat);
        grew = true;
      }
    }
  }
  return tree;
}

// The "Pss:" line of /proc/PID/smaps_rollup, in kB; 0 when the process is gone.
double pss_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("Pss:")) continue;
    std::istringstream fields(line.substr(4));
    std::string kb;
    fields >> kb;
    return static_cast<double>(numbers::parse_int(kb).value_or(0));
  }
  return 0;
}

}  // namespace

double tree_cpu_seconds(pid_t root) {
  std::int64_t ticks = 0;
  for (const auto& [pid, stat] : tree_stats(root))
    ticks += stat.cpu_ticks;
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::vector<MemoryShare> tree_memory(pid_t root) {
  std::map<std::string, double> by_program;
  for (const auto& [pid, stat] : tree_stats(root))
    by_program[stat.name] += pss_kb(pid) / 1024;
  std::vector<MemoryShare> shares;
  for (const auto& [program, mb] : by_program)
    shares.push_back({program, mb});
  std::sort(shares.begin(), shares.end(),
            [](const MemoryShare& a, const MemoryShare& b) { return a.mb > b.mb; });
  return shares;
}

}  // namespace zuvan::bench
