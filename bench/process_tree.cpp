#include "process_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_set>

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

// The address ranges of /proc/PID/smaps that hold resident pages (ranges of which nothing is
// resident, such as the JavaScript engine's large reservations, are passed over).
std::vector<std::pair<std::uint64_t, std::uint64_t>> resident_ranges(pid_t pid) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::optional<std::pair<std::uint64_t, std::uint64_t>> current;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Rss:")) {
      std::istringstream fields(line.substr(4));
      std::string kb;
      fields >> kb;
      if (current && numbers::parse_int(kb).value_or(0) > 0) ranges.push_back(*current);
      current.reset();
      continue;
    }
    // A mapping's first line: "START-END PERMS ...", in hexadecimal.
    const auto dash = line.find('-');
    const auto space = line.find(' ');
    if (dash == std::string::npos || space == std::string::npos || dash > space) continue;
    std::uint64_t start = 0, end = 0;
    const char* text = line.data();
    const bool read = std::from_chars(text, text + dash, start, 16).ec == std::errc{} &&
                      std::from_chars(text + dash + 1, text + space, end, 16).ec == std::errc{};
    current.reset();
    if (read && end > start) current = {start, end};
  }
  return ranges;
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

std::optional<double> tree_own_pages_mb(pid_t root) {
  static const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::uint64_t kPresent = 1ULL << 63;
  constexpr std::uint64_t kFrameBits = (1ULL << 55) - 1;
  std::unordered_set<std::uint64_t> frames;
  bool frames_readable = false;
  for (const auto& [pid, stat] : tree_stats(root)) {
    // Read with pread: the kernel takes only reads of whole entries (8 bytes) at offsets of
    // whole entries, which a buffered stream does not keep to.
    const int pagemap = ::open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY);
    if (pagemap < 0) continue;
    std::vector<std::uint64_t> entries;
    for (const auto& [start, end] : resident_ranges(pid)) {
      entries.resize((end - start) / page);
      const ssize_t got = ::pread(pagemap, entries.data(), entries.size() * sizeof(std::uint64_t),
                                  static_cast<off_t>(start / page * sizeof(std::uint64_t)));
      entries.resize(got > 0 ? static_cast<std::size_t>(got) / sizeof(std::uint64_t) : 0);
      for (const std::uint64_t entry : entries) {
        if ((entry & kPresent) == 0) continue;
        // Without the privilege the frame number reads as 0 for every page.
        if ((entry & kFrameBits) == 0) continue;
        frames_readable = true;
        frames.insert(entry & kFrameBits);
      }
    }
    ::close(pagemap);
  }
  if (!frames_readable) return std::nullopt;
  return static_cast<double>(frames.size() * page) / (1024.0 * 1024.0);
}

}  // namespace zuvan::bench
