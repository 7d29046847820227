// Tasks of one call run side by side on a bounded number of threads, the calling thread one of
// them: each task's outcome in its place, and what a task throws turned into its failure, so
// that nothing crosses from a thread to the caller but values.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/result.h"

namespace zuvan {

// The machine's cores, at least 1.
inline std::size_t core_count() {
  return std::max(1u, std::thread::hardware_concurrency());
}

namespace detail {

// The outcomes of task(index, worker) for every index below `count`, in index order; none for
// a task that never started.
template <class Outcome, class Task>
std::vector<std::optional<Outcome>> outcomes_together(std::size_t count, std::size_t threads,
                                                      const std::string& stopped, Task& task) {
  std::vector<std::optional<Outcome>> outcomes(count);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&](std::size_t worker) {
    for (std::size_t i; !failed.load() && (i = next++) < count;) {
      try {
        outcomes[i] = task(i, worker);
      } catch (const std::exception& e) {
        outcomes[i].emplace(error(stopped + ": " + e.what()));
      } catch (...) {
        outcomes[i].emplace(error(stopped));
      }
      if (!*outcomes[i]) failed = true;
    }
  };
  const std::size_t together = std::min(count, std::max<std::size_t>(threads, 1));
  std::vector<std::thread> started;
  for (std::size_t worker = 1; worker < together; ++worker) {
    try {
      started.emplace_back(work, worker);
    } catch (const std::system_error&) {
      break;  // fewer at once: the threads there take the rest
    }
  }
  work(0);
  for (auto& thread : started)
    thread.join();
  return outcomes;
}

}  // namespace detail

// Runs task(index, worker) for every index below `count`, at most `threads` at once: the
// calling thread is worker 0 and the threads it starts are workers 1, 2, ... (where the system
// refuses a thread, the workers there take the rest). Tasks start in index order; once one has
// failed, the workers take no further task. A task that throws fails with "{stopped}: {what}".
// Succeeds when every task did; else the failure of the first task in index order that failed.
template <class Task>
Status run_together(std::size_t count, std::size_t threads, const std::string& stopped, Task task) {
  auto outcomes = detail::outcomes_together<Status>(count, threads, stopped, task);
  for (auto& outcome : outcomes) {
    if (!outcome) return error(stopped);
    if (!*outcome) return std::move(*outcome);
  }
  return {};
}

// run_together for tasks that give a value: the values in index order, or the failure of the
// first task in index order that failed.
template <class T, class Task>
Result<std::vector<T>> collect_together(std::size_t count, std::size_t threads,
                                        const std::string& stopped, Task task) {
  auto outcomes = detail::outcomes_together<Result<T>>(count, threads, stopped, task);
  std::vector<T> values;
  values.reserve(count);
  for (auto& outcome : outcomes) {
    if (!outcome) return error(stopped);
    if (!*outcome) return std::move(*outcome).take_error();
    values.push_back(std::move(*outcome).value());
  }
  return values;
}

}  // namespace zuvan
