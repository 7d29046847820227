// A process and everything it started, read from /proc: the CPU time and the memory of the
// whole tree (a program's helper processes count as its own).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zuvan::bench {

// Seconds of CPU the tree has used so far: user and system time of each process, with the
// times of its children that have ended and been waited for.
double tree_cpu_seconds(pid_t root);

// The proportional set size (shared pages split among their users) of the tree's processes,
// summed by program name, largest first.
struct MemoryShare {
  std::string program;
  double mb = 0;
};
std::vector<MemoryShare> tree_memory(pid_t root);

// The tree's resident pages counted once each and in full, as if no process outside the tree
// shared them (a library that other programs also map counts whole here, a split of it in the
// PSS), in MB; none where the page frames can't be read (/proc/PID/pagemap gives them only to
// a process with CAP_SYS_ADMIN).
std::optional<double> tree_own_pages_mb(pid_t root);

}  // namespace zuvan::bench
