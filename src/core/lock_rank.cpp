/*
 * Checks lock ranks against a per-thread list of the ranked locks held, aborting on a wrong order
 * and removing a rank when its lock is released.
 */
#include "core/lock_rank.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zuvan {

namespace {

bool ranked(const LockRank& rank) {
  return rank.order != 0;
}

bool same_rank(const LockRank& a, const LockRank& b) {
  // Compares names by content as well as order, so two locks sharing an order are told apart on
  // release.
  return a.order == b.order && std::strcmp(a.name, b.name) == 0;
}

std::string fault(const LockRank& held, const LockRank& next, const char* why) {
  return std::string("lock order: ") + next.name + " taken while " + held.name + " is held" + why;
}

// The ranked locks this thread holds, oldest first.
thread_local std::vector<LockRank> held_ranks;

}  // namespace

std::optional<std::string> lock_order_fault(std::span<const LockRank> held, const LockRank& next) {
  if (!ranked(next)) return std::nullopt;
  // Every held rank is checked: taking order 3 while 5 is held fails as a later rank, and taking 3
  // while 3 is held fails as the same rank.
  for (const LockRank& h : held) {
    if (!ranked(h)) continue;
    if (next.order == h.order) return fault(h, next, " (the same rank: never held together)");
    if (next.order < h.order) return fault(h, next, " (a later rank: take it first)");
  }
  return std::nullopt;
}

void note_lock_taking(const LockRank& rank) {
  if (!ranked(rank)) return;
  if (auto problem = lock_order_fault(held_ranks, rank)) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    std::fflush(stderr);
    std::abort();
  }
  held_ranks.push_back(rank);
}

void note_lock_released(const LockRank& rank) {
  if (!ranked(rank)) return;
  // Locks need not be released in the reverse order of taking them.
  const auto it = std::find_if(held_ranks.rbegin(), held_ranks.rend(),
                               [&](const LockRank& h) { return same_rank(h, rank); });
  // std::next(it).base() is the forward position of the newest matching entry, so only that one
  // copy is erased.
  if (it != held_ranks.rend()) held_ranks.erase(std::next(it).base());
}

}  // namespace zuvan
