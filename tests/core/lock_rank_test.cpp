/*
 * Checks the lock-order rule: a ranked lock may be taken only while every ranked lock the thread
 * holds has a lower rank. lock_order_fault is the check on its own, tried against lists of held
 * ranks. Guarded and RankedMutex record the locks a thread holds and apply the same check when
 * they lock, and the death tests show this aborting where kLockOrderChecked is set. The last tests
 * place the locks declared outside the player's record into the same order.
 */
#include "core/lock_rank.h"

#include <gtest/gtest.h>

#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "commands/mini_state.h"
#include "core/guarded.h"
#include "engine/player_state.h"
#include "raw/raw_stream.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

constexpr LockRank kFirst{10, "first"};
constexpr LockRank kSecond{20, "second"};
// Shares rank 20 with kSecond, so taking either while holding the other is refused even though
// their names differ.
constexpr LockRank kSecondToo{20, "second too"};
constexpr LockRank kThird{30, "third"};
// A default rank counts as unranked: it neither blocks a ranked lock nor is blocked by one.
constexpr LockRank kUnranked{};

// A lock taken while others are held, and the start of the fault that names it (empty:
// allowed).
struct OrderCase {
  const char* what;
  std::vector<LockRank> held;
  LockRank next;
  const char* fault;
};

void expect_order_faults(std::span<const OrderCase> cases) {
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fault = lock_order_fault(c.held, c.next);
    if (std::string(c.fault).empty()) {
      EXPECT_FALSE(fault) << *fault;
    } else {
      ASSERT_TRUE(fault);
      // Only the start of the fault is compared, because a fault may carry more text after it, as
      // the same-rank cases do.
      EXPECT_EQ(fault->rfind(c.fault, 0), 0u) << *fault;
    }
  }
}

TEST(LockRank, AllowsOnlyAscendingRanks) {
  // Each held rank is compared, not only the last one taken: with first and third held, second is
  // refused and the fault names third.
  const OrderCase cases[] = {
      {"nothing held", {}, kFirst, ""},
      {"a higher rank", {kFirst}, kSecond, ""},
      {"higher than all held", {kFirst, kSecond}, kThird, ""},
      {"a lower rank", {kSecond}, kFirst, "lock order: first taken while second is held"},
      {"lower than one of several",
       {kFirst, kThird},
       kSecond,
       "lock order: second taken while third is held"},
      {"the same rank",
       {kSecond},
       kSecondToo,
       "lock order: second too taken while second is held (the same rank"},
      {"the same lock again", {kFirst}, kFirst, "lock order: first taken while first is held"},
      {"unranked beside ranked", {kThird}, kUnranked, ""},
      {"ranked beside unranked", {kUnranked}, kFirst, ""},
  };
  expect_order_faults(cases);
}

// Locks taken in order and released in any order leave the thread free to take them again.
TEST(LockRank, ReleasedLocksNoLongerCount) {
  Guarded<int> first(kFirst);
  Guarded<int> third(kThird);
  RankedMutex second(kSecond);
  // The second round takes all three locks again. It succeeds only if each lock from the first
  // round left the held set, whatever order it was released in.
  for (int round = 0; round < 2; ++round) {
    auto held_first = first.lock();
    std::unique_lock held_second(second);
    // with locks third, runs the function on its value and returns the result, so third is
    // released again before the next line. The value counts 1, then 2.
    auto held_third = third.with([](int& v) { return ++v; });
    held_second.unlock();  // out of the reverse order
    EXPECT_EQ(held_third, round + 1);
  }
}

TEST(LockRankDeathTest, TakingALowerRankAbortsWhereChecked) {
  if (!kLockOrderChecked) GTEST_SKIP() << "the lock order is checked in debug builds only";
  // The threadsafe style runs each death statement in a freshly started copy of the test binary
  // instead of a fork of this threaded process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Guarded<int> first(kFirst);
  Guarded<int> second(kSecond);
  RankedMutex third(kThird);
  // copy takes first's lock while with still holds second's.
  EXPECT_DEATH(second.with([&](int&) { return first.copy(); }),
               "lock order: first taken while second is held");
  EXPECT_DEATH(
      {
        std::lock_guard held(third);
        second.set(1);
      },
      "lock order: second taken while third is held");
}

// The locks declared outside the player's record take their place in its order: the mini
// player's switch and the settings save before it, a raw index's lock after it, the seek
// watchdog's slot among the locks that are taken last, one at a time.
TEST(LockRank, LocksOutsideThePlayersRecordKeepTheirPlace) {
  using namespace player_lock;
  // kSeekWatch and kSeekStarted share a rank, so neither may be taken while the other is held.
  const OrderCase cases[] = {
      {"a switch saves the settings", {kMiniSwitchLock}, kSettingsSaveLock, ""},
      {"a save copies the live settings", {kMiniSwitchLock, kSettingsSaveLock}, kSettings, ""},
      {"a save while the live settings are held",
       {kSettings},
       kSettingsSaveLock,
       "lock order: settings_save_lock taken while settings is held"},
      {"a switch inside a save",
       {kSettingsSaveLock},
       kMiniSwitchLock,
       "lock order: mini_switching taken while settings_save_lock is held"},
      {"an index read under the raw-stream slot", {kProps, kRaw}, kRawIndexLock, ""},
      {"an index read while the open is held", {kOpen, kSeekTarget}, kRawIndexLock, ""},
      {"the slot taken while an index is held",
       {kRawIndexLock},
       kRaw,
       "lock order: raw taken while raw_index is held"},
      {"two indexes at once",
       {kRawIndexLock},
       kRawIndexLock,
       "lock order: raw_index taken while raw_index is held"},
      {"a seek handed to the watchdog during an open", {kOpen}, kSeekWatch, ""},
      {"the watchdog's slot beside another lock taken last",
       {kSeekStarted},
       kSeekWatch,
       "lock order: seek_watch taken while seek_started is held (the same rank"},
  };
  expect_order_faults(cases);
}

// The same four locks, taken out of order through their own mutexes, abort where checked.
TEST(LockRankDeathTest, TheLocksOutsideThePlayersRecordAreChecked) {
  if (!kLockOrderChecked) GTEST_SKIP() << "the lock order is checked in debug builds only";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempDir tmp;
  Guarded<Settings> live(player_lock::kSettings);
  Guarded<int> raw_slot(player_lock::kRaw);
  Guarded<int> seek_started(player_lock::kSeekStarted);
  MiniState mini;
  RawIndex index;
  SeekWatchSlot slot;
  // write_settings_file takes the save lock itself, so calling it inside live.with takes a lower
  // rank while settings is held.
  EXPECT_DEATH(live.with([&](Settings&) { (void)write_settings_file(tmp.path(), live); }),
               "lock order: settings_save_lock taken while settings is held");
  EXPECT_DEATH(live.with([&](Settings&) { std::lock_guard one_switch(mini.switching); }),
               "lock order: mini_switching taken while settings is held");
  EXPECT_DEATH(
      {
        std::lock_guard held(index.mutex);
        raw_slot.set(1);
      },
      "lock order: raw taken while raw_index is held");
  // This reverses the seek_started case above: because the ranks are equal, holding seek_watch
  // also refuses seek_started.
  EXPECT_DEATH(
      {
        std::lock_guard held(slot.mutex);
        seek_started.set(1);
      },
      "lock order: seek_started taken while seek_watch is held");
}

}  // namespace
}  // namespace zuvan
