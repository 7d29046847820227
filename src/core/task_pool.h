// Worker threads for blocking tasks. A task that waits on the engine, the disk or a lock holds
// its worker; when no worker is free a new one is started (up to a generous limit), so a few
// slow tasks never hold up the others. Extra workers end after a while without work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace zuvan {

class TaskPool {
 public:
  explicit TaskPool(std::size_t max_workers = 256,
                    std::chrono::milliseconds idle_limit = std::chrono::seconds(30));
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  // Lets the queued tasks finish, then stops the workers.
  ~TaskPool();

  // Runs `task` on a worker. A task that throws ends only itself. Fails only when no worker
  // exists and none can be started.
  bool spawn(std::function<void()> task);

 private:
  void work();

  const std::size_t max_workers_;
  const std::chrono::milliseconds idle_limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable gone_;
  std::deque<std::function<void()>> queue_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace zuvan
