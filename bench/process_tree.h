// A process and everything it started, read from /proc: the CPU time and the memory of the
// whole tree (a program's helper processes count as its own).
#pragma once

#include <sys/types.h>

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

}  // namespace zuvan::bench
