// A value and the mutex that guards it, so that the value cannot be reached unlocked.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace zuvan {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  // Runs `f` with the value while the mutex is held; gives what `f` gives.
  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }
  template <class F>
  decltype(auto) with(F&& f) const {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }

  // The value with its mutex held until the returned object goes away, for code that must
  // hold several groups at once (in the documented lock order).
  class Locked {
   public:
    Locked(std::mutex& m, T& v) : lock_(m), value_(v) {}
    T& operator*() const { return value_; }
    T* operator->() const { return &value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    T& value_;
  };
  Locked lock() { return Locked(mutex_, value_); }

  // Waits on `cv`, which whoever changes the value notifies after the change, until `ready`
  // accepts the value or `deadline` passes; true when it accepts it.
  template <class Clock, class Duration, class Ready>
  bool wait_until(std::condition_variable& cv, std::chrono::time_point<Clock, Duration> deadline,
                  Ready ready) {
    std::unique_lock lock(mutex_);
    return cv.wait_until(lock, deadline, [&] { return ready(std::as_const(value_)); });
  }

  T copy() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace zuvan
