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

// The files of each thread of `pid` (this process by default): /proc/PID/task/TID.
inline std::vector<std::filesystem::path> task_folders(pid_t pid = ::getpid()) {
  std::vector<std::filesystem::path> folders;
  std::error_code ec;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(tasks, ec))
    folders.push_back(entry.path());
  return folders;
}

// The first line of a file of /proc (empty when it cannot be read).
inline std::string first_line(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The names of the threads of `pid` (this process by default).
inline std::vector<std::string> thread_names(pid_t pid = ::getpid()) {
  std::vector<std::string> names;
  for (const auto& task : task_folders(pid))
    names.push_back(first_line(task / "comm"));
  return names;
}

inline std::size_t thread_count(pid_t pid = ::getpid()) {
  return task_folders(pid).size();
}

// What each thread of `pid` named `name` waits in, from /proc/PID/task/TID/syscall: the system
// call's number and arguments ("7 0x..." for poll, "202 ..." for a futex), "running" while it
// runs.
inline std::vector<std::string> waiting_calls(pid_t pid, const std::string& name) {
  std::vector<std::string> calls;
  for (const auto& task : task_folders(pid)) {
    if (first_line(task / "comm") == name) calls.push_back(first_line(task / "syscall"));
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
