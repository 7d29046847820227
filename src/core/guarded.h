// A value and the mutex that guards it, so that the value cannot be reached unlocked. A group
// that may be held with others carries its rank in their lock order (core/lock_rank.h).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "core/lock_rank.h"

namespace zuvan {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  explicit Guarded(LockRank rank) : rank_(rank) {}
  Guarded(LockRank rank, T value) : rank_(rank), value_(std::move(value)) {}

  // Runs `f` with the value while the mutex is held; gives what `f` gives.
  template <class F>
  decltype(auto) with(F&& f) {
    const RankHold hold(rank_);
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }
  template <class F>
  decltype(auto) with(F&& f) const {
    const RankHold hold(rank_);
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }

  // The value with its mutex held until the returned object goes away, for code that must
  // hold several groups at once (in the order of their ranks).
  class Locked {
   public:
    Locked(const LockRank& rank, std::mutex& m, T& v) : hold_(rank), lock_(m), value_(v) {}
    T& operator*() const { return value_; }
    T* operator->() const { return &value_; }

   private:
    RankHold hold_;
    std::unique_lock<std::mutex> lock_;
    T& value_;
  };
  Locked lock() { return Locked(rank_, mutex_, value_); }

  // Waits on `cv`, which whoever changes the value notifies after the change, until `ready`
  // accepts the value or `deadline` passes; true when it accepts it.
  template <class Clock, class Duration, class Ready>
  bool wait_until(std::condition_variable& cv, std::chrono::time_point<Clock, Duration> deadline,
                  Ready ready) {
    const RankHold hold(rank_);
    std::unique_lock lock(mutex_);
    return cv.wait_until(lock, deadline, [&] { return ready(std::as_const(value_)); });
  }

  T copy() const {
    const RankHold hold(rank_);
    std::lock_guard lock(mutex_);
    return value_;
  }

  void set(T value) {
    const RankHold hold(rank_);
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  LockRank rank_;
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace zuvan
