// The threads of a process as the system lists them (/proc/PID/task), for tests that show that
// threads end with their owner, and that work sent together runs on a bounded number of them.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zuvan::testing {

// The names of the threads of `pid` (this process by default).
inline std::vector<std::string> thread_names(pid_t pid = ::getpid()) {
  std::vector<std::string> names;
  std::error_code ec;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

inline std::size_t thread_count(pid_t pid = ::getpid()) {
  return thread_names(pid).size();
}

// The first line of /proc/PID/task/TID/syscall of each thread of `pid` named `name`: the system
// call it waits in ("7 0x..." for poll, "202 ..." for a futex), "running" while it runs.
inline std::vector<std::string> waiting_calls(pid_t pid, const std::string& name) {
  std::vector<std::string> calls;
  std::error_code ec;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream comm(entry.path() / "comm");
    std::string task_name;
    std::getline(comm, task_name);
    if (task_name != name) continue;
    std::ifstream syscall(entry.path() / "syscall");
    std::string call;
    std::getline(syscall, call);
    calls.push_back(call);
  }
  return calls;
}

// How many processes `pid` has started that still run.
inline std::size_t child_count(pid_t pid) {
  std::size_t count = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    std::getline(stat, text);
    // "PID (NAME) STATE PPID ...": the name may hold blanks and parentheses.
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == pid && state != "Z") ++count;
  }
  return count;
}

// The memory the process `pid` holds now and at most so far (VmRSS, VmHWM), in bytes.
struct ResidentMemory {
  std::size_t now = 0;
  std::size_t peak = 0;
};
inline ResidentMemory resident_memory(pid_t pid) {
  ResidentMemory memory;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string key;
    std::size_t kilobytes = 0;
    if (!(fields >> key >> kilobytes)) continue;
    if (key == "VmRSS:") memory.now = kilobytes * 1024;
    if (key == "VmHWM:") memory.peak = kilobytes * 1024;
  }
  return memory;
}

}  // namespace zuvan::testing
