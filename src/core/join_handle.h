// Threads whose result is collected by joining them, and a one-time signal between threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/result.h"

namespace zuvan {

// A started thread and the value its body returns. A body that throws ends only its thread;
// join() then answers an error text instead of the value. The handle owns its thread: a handle
// that goes away unjoined waits for the thread first.
template <class T>
class JoinHandle {
 public:
  JoinHandle() = default;
  JoinHandle(std::thread thread, std::future<Result<T>> result)
      : thread_(std::move(thread)), result_(std::move(result)) {}
  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&& other) noexcept {
    if (this != &other) {
      if (thread_.joinable()) thread_.join();
      thread_ = std::move(other.thread_);
      result_ = std::move(other.result_);
    }
    return *this;
  }
  ~JoinHandle() {
    if (thread_.joinable()) thread_.join();
  }

  bool valid() const { return thread_.joinable(); }

  // Waits for the thread and takes its result.
  Result<T> join() {
    if (!thread_.joinable()) return error("the thread has already been joined");
    thread_.join();
    return result_.get();
  }

 private:
  std::thread thread_;
  std::future<Result<T>> result_;
};

// Starts `body` on a new thread. Fails with "failed to spawn thread: {system text}" when the
// system refuses a thread.
template <class T, class F>
Result<JoinHandle<T>> spawn_joinable(F body) {
  std::promise<Result<T>> promise;
  auto future = promise.get_future();
  try {
    std::thread thread([body = std::move(body), promise = std::move(promise)]() mutable {
      try {
        promise.set_value(Result<T>(body()));
      } catch (const std::exception& e) {
        promise.set_value(error(std::string("the thread stopped: ") + e.what()));
      } catch (...) {
        promise.set_value(error("the thread stopped"));
      }
    });
    return JoinHandle<T>(std::move(thread), std::move(future));
  } catch (const std::system_error& e) {
    return error(std::string("failed to spawn thread: ") + e.what());
  }
}

// A signal given once and awaited with a time limit (the end of a thread's loop, for example).
class OneShot {
 public:
  void set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    cv_.notify_all();
  }
  // True when the signal was given within `limit`.
  bool wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

}  // namespace zuvan
