// Worker threads for blocking tasks. A task that waits on the engine, the disk or a lock holds
// its worker; when no worker is free a new one is started up to the pool's limit, and beyond it
// tasks wait in the order they came. Extra workers end after a while without work. The pool owns
// its workers: it joins them when it goes and when it is asked to wait until it is idle.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "core/thread_owner.h"

namespace zuvan {

class TaskPool {
 public:
  // `name` names the workers (as the system shows threads); at most `max_workers` run at once.
  explicit TaskPool(std::string name, std::size_t max_workers,
                    std::chrono::milliseconds idle_limit = std::chrono::seconds(30));
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  // Lets the queued tasks finish, then joins the workers.
  ~TaskPool();

  // Runs `task` on a worker. A task that throws ends only itself. Fails only when no worker
  // exists and none can be started.
  bool spawn(std::function<void()> task);

  // Lets idle workers end at once and waits, at most until `deadline`, until no task is queued or
  // running and every worker has been joined: true when so. Tasks spawned later start new
  // workers.
  bool wait_idle(std::chrono::steady_clock::time_point deadline);

  std::size_t max_workers() const { return max_workers_; }

 private:
  void work();

  const std::string name_;
  const std::size_t max_workers_;
  const std::chrono::milliseconds idle_limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable gone_;
  std::deque<std::function<void()>> queue_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;
  std::size_t draining_ = 0;  // callers of wait_idle: idle workers end at once
  bool stopping_ = false;
  ThreadOwner threads_;  // last: joined before the rest goes
};

}  // namespace zuvan
