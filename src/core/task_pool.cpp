#include "core/task_pool.h"

#include <system_error>
#include <thread>

#include "core/caught.h"

namespace zuvan {

TaskPool::TaskPool(std::size_t max_workers, std::chrono::milliseconds idle_limit)
    : max_workers_(max_workers), idle_limit_(idle_limit) {}

TaskPool::~TaskPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  gone_.wait(lock, [this] { return workers_ == 0; });
}

bool TaskPool::spawn(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(task));
  // A free worker takes it; otherwise start one more.
  if (idle_ >= queue_.size() || workers_ >= max_workers_) {
    wake_.notify_one();
    return workers_ > 0;
  }
  try {
    std::thread([this] { work(); }).detach();
    ++workers_;
  } catch (const std::system_error&) {
    if (workers_ == 0) {
      queue_.pop_back();
      return false;
    }
  }
  wake_.notify_one();
  return true;
}

void TaskPool::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    const bool woken =
        wake_.wait_for(lock, idle_limit_, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty() && (stopping_ || !woken)) break;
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
