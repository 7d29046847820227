#include "core/lock_rank.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/guarded.h"

namespace zuvan {
namespace {

constexpr LockRank kFirst{10, "first"};
constexpr LockRank kSecond{20, "second"};
constexpr LockRank kSecondToo{20, "second too"};
constexpr LockRank kThird{30, "third"};
constexpr LockRank kUnranked{};

TEST(LockRank, AllowsOnlyAscendingRanks) {
  struct Case {
    const char* what;
    std::vector<LockRank> held;
    LockRank next;
    const char* fault;  // empty: allowed
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fault = lock_order_fault(c.held, c.next);
    if (std::string(c.fault).empty()) {
      EXPECT_FALSE(fault) << *fault;
    } else {
      ASSERT_TRUE(fault);
      EXPECT_EQ(fault->rfind(c.fault, 0), 0u) << *fault;
    }
  }
}

// Locks taken in order and released in any order leave the thread free to take them again.
TEST(LockRank, ReleasedLocksNoLongerCount) {
  Guarded<int> first(kFirst);
  Guarded<int> third(kThird);
  RankedMutex second(kSecond);
  for (int round = 0; round < 2; ++round) {
    auto held_first = first.lock();
    std::unique_lock held_second(second);
    auto held_third = third.with([](int& v) { return ++v; });
    held_second.unlock();  // out of the reverse order
    EXPECT_EQ(held_third, round + 1);
  }
}

TEST(LockRankDeathTest, TakingALowerRankAbortsWhereChecked) {
  if (!kLockOrderChecked) GTEST_SKIP() << "the lock order is checked in debug builds only";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Guarded<int> first(kFirst);
  Guarded<int> second(kSecond);
  RankedMutex third(kThird);
  EXPECT_DEATH(second.with([&](int&) { return first.copy(); }),
               "lock order: first taken while second is held");
  EXPECT_DEATH(
      {
        std::lock_guard held(third);
        second.set(1);
      },
      "lock order: second taken while third is held");
}

}  // namespace
}  // namespace zuvan
