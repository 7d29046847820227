/*
 * Starts a program with posix_spawnp in a process group of its own, with its standard streams on
 * /dev/null, and ends it. ended polls with a non-blocking waitpid and, once the child is reaped,
 * kills what remains of its group. stop sends SIGTERM, polls ended every 10 ms until the grace
 * period runs out, then kills the group and waits. A moved-from object holds pid -1, so its
 * destructor's stop does nothing.
 */
#include "spawned.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace zuvan::bench {

Result<Spawned> Spawned::start(const std::vector<std::string>& argv) {
  if (argv.empty()) return error("no program to start");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's group id equal to its own pid, so -pid_ names the whole group in
  // every later kill.
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> args;
  for (const auto& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp searches PATH and returns an error number instead of setting errno, hence
  // strerror(failed).
  const int failed = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return error("could not start " + argv[0] + ": " + std::strerror(failed));
  return Spawned(pid);
}

Spawned::Spawned(Spawned&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

Spawned::~Spawned() {
  stop();
}

bool Spawned::ended() {
  if (pid_ <= 0) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  // The group may still hold helpers of the program; they go with it.
  ::kill(-pid_, SIGKILL);
  pid_ = -1;
  return true;
}

void Spawned::stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + grace;
  while (!ended() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // pid_ is still positive only when ended never reaped the child within the grace period.
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

}  // namespace zuvan::bench
