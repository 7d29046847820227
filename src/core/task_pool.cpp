#include "core/task_pool.h"

#include <algorithm>
#include <utility>

#include "core/caught.h"

namespace zuvan {

TaskPool::TaskPool(std::string name, std::size_t max_workers, std::chrono::milliseconds idle_limit)
    : name_(std::move(name)),
      max_workers_(std::max<std::size_t>(max_workers, 1)),
      idle_limit_(idle_limit) {}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  threads_.stop_and_join();
}

bool TaskPool::spawn(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(task));
  // A free worker takes it; otherwise start one more while the limit allows.
  if (idle_ >= queue_.size() || workers_ >= max_workers_) {
    wake_.notify_one();
    return workers_ > 0;
  }
  if (threads_.start(name_, [this](std::stop_token) { work(); })) {
    ++workers_;
  } else if (workers_ == 0) {
    queue_.pop_back();
    return false;
  }
  wake_.notify_one();
  return true;
}

bool TaskPool::wait_idle(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  ++draining_;
  wake_.notify_all();
  const bool idle =
      gone_.wait_until(lock, deadline, [this] { return workers_ == 0 && queue_.empty(); });
  --draining_;
  lock.unlock();
  // The workers have left their loop; joining them takes no longer than their last steps.
  return threads_.join_until(deadline).empty() && idle;
}

void TaskPool::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    const bool woken = wake_.wait_for(
        lock, idle_limit_, [this] { return stopping_ || draining_ > 0 || !queue_.empty(); });
    --idle_;
    if (queue_.empty() && (stopping_ || draining_ > 0 || !woken)) break;
    auto task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (...) {
      // The task's own wrapper answers for it; nothing may leave the worker.
      log_caught("a task failed");
    }
    lock.lock();
  }
  --workers_;
  gone_.notify_all();
}

}  // namespace zuvan
