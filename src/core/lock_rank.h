// Ranks for locks that may be held together, so that every thread takes them in one order.
//
// A lock with a rank may be taken only while every ranked lock the thread holds has a lower
// rank, and two locks of the same rank are never held together. Where the check is compiled
// in (debug builds, which the sanitizer build is), a lock taken out of this order
// prints both locks' names and aborts before it is taken, so that a test meets the fault that
// would otherwise deadlock a user some day. Elsewhere ranks cost nothing.
#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace zuvan {

struct LockRank {
  int order = 0;  // 0: not ranked, never checked
  const char* name = "";
};

// The fault of taking `next` while the thread holds the ranks in `held` (oldest first), as a
// sentence that names both locks; none when the order allows it.
std::optional<std::string> lock_order_fault(std::span<const LockRank> held, const LockRank& next);

#ifdef ZUVAN_CHECK_LOCK_ORDER
inline constexpr bool kLockOrderChecked = true;
#else
inline constexpr bool kLockOrderChecked = false;
#endif

// The calling thread is about to take a lock of `rank`: aborts with the fault when the order
// does not allow it, else notes it as held. Only called where the check is compiled in.
void note_lock_taking(const LockRank& rank);
// The calling thread has released the lock of `rank` it noted.
void note_lock_released(const LockRank& rank);

// Notes a lock of its rank as held for as long as it lives (nothing where the check is not
// compiled in). Made before the lock is taken, so that a wrong order is reported instead of
// waited on, and gone after it is released.
class RankHold {
 public:
  explicit RankHold(const LockRank& rank) : rank_(rank) {
    if constexpr (kLockOrderChecked) note_lock_taking(rank_);
  }
  ~RankHold() {
    if constexpr (kLockOrderChecked) note_lock_released(rank_);
  }
  RankHold(const RankHold&) = delete;
  RankHold& operator=(const RankHold&) = delete;

 private:
  const LockRank& rank_;
};

// A mutex with a rank, for locks held across calls (std::lock_guard and std::unique_lock take
// it as they take a std::mutex).
class RankedMutex {
 public:
  explicit RankedMutex(LockRank rank) : rank_(rank) {}
  RankedMutex(const RankedMutex&) = delete;
  RankedMutex& operator=(const RankedMutex&) = delete;

  void lock() {
    if constexpr (kLockOrderChecked) note_lock_taking(rank_);
    mutex_.lock();
  }
  bool try_lock() {
    if constexpr (kLockOrderChecked) note_lock_taking(rank_);
    if (mutex_.try_lock()) return true;
    if constexpr (kLockOrderChecked) note_lock_released(rank_);
    return false;
  }
  void unlock() {
    mutex_.unlock();
    if constexpr (kLockOrderChecked) note_lock_released(rank_);
  }

 private:
  std::mutex mutex_;
  LockRank rank_;
};

}  // namespace zuvan
