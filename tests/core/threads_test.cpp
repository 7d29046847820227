#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/change_signal.h"
#include "core/clock.h"
#include "core/join_handle.h"
#include "core/run_together.h"
#include "core/thread_owner.h"
#include "support/threads.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;

TEST(JoinHandle, JoinGivesTheResultOrTheFailureOfTheBody) {
  auto ok = spawn_joinable<int>([] { return 42; });
  ASSERT_TRUE(ok.ok());
  auto value = ok->join();
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 42);
  EXPECT_FALSE(ok->join().ok());  // only once

  auto thrown = spawn_joinable<int>([]() -> int { throw std::runtime_error("broken"); });
  ASSERT_TRUE(thrown.ok());
  const auto failed = thrown->join();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "the thread stopped: broken");
}

TEST(JoinHandle, AHandleThatGoesAwayUnjoinedWaitsForItsThread) {
  std::atomic<bool> ended{false};
  {
    auto handle = spawn_joinable<int>([&] {
      std::this_thread::sleep_for(20ms);
      ended = true;
      return 1;
    });
    ASSERT_TRUE(handle.ok());
  }
  EXPECT_TRUE(ended.load());
}

TEST(ThreadOwner, AStopEndsTheWaitsAndEveryThreadIsJoined) {
  const std::size_t before = testing::thread_count();
  std::atomic<int> stopped{0};
  {
    ThreadOwner owner;
    for (const char* name : {"waits-a", "waits-b", "waits-c"}) {
      ASSERT_TRUE(owner
                      .start(name,
                             [&](std::stop_token stop) {
                               if (!wait_unless_stopped(stop, std::chrono::hours(1))) ++stopped;
                             })
                      .ok());
    }
    ASSERT_TRUE(owner.start("ends", [](std::stop_token) {}).ok());
    ASSERT_TRUE(testing::wait_until([&] { return owner.running() == 3; }));
    // Each thread names itself as it begins, which a busy machine may not have let it do yet.
    EXPECT_TRUE(testing::wait_until([] {
      const auto names = testing::thread_names();
      return std::count(names.begin(), names.end(), "waits-a") == 1;
    }));
    owner.stop_and_join();
    EXPECT_EQ(stopped.load(), 3);
    EXPECT_EQ(owner.running(), 0u);
    EXPECT_EQ(testing::thread_count(), before);
    const Status refused = owner.start("late", [](std::stop_token) {});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "the program is closing");
  }
  EXPECT_EQ(testing::thread_count(), before);
}

// Waits until the owner's threads other than `running` have ended, however busy the machine:
// true when the owner then names exactly those as still running.
bool only_still_running(ThreadOwner& owner, const std::vector<std::string>& running) {
  std::vector<std::string> named;
  const bool found = testing::wait_until([&] {
    named = owner.join_until(std::chrono::steady_clock::now() + 20ms);
    return named == running;
  });
  EXPECT_TRUE(found) << named.size() << " threads still running";
  return found;
}

TEST(ThreadOwner, AWaitWithALimitNamesTheThreadsThatDidNotEnd) {
  ThreadOwner owner;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // This one does not look at its stop token: only the release ends it.
  ASSERT_TRUE(owner.start("stuck", [released](std::stop_token) { released.wait(); }).ok());
  ASSERT_TRUE(
      owner.start("throws", [](std::stop_token) -> void { throw std::runtime_error("broken"); })
          .ok());
  owner.request_stop();
  // The thread that threw ends by itself; the stuck one never does.
  EXPECT_TRUE(only_still_running(owner, {"stuck"}));
  release.set_value();
  EXPECT_TRUE(owner.join_until(std::chrono::steady_clock::now() + testing::kStuckLimit).empty());
}

// A thread may hold the last reference to what owns it: its end then destroys the owner on the
// thread itself, which must neither wait for itself nor touch what is gone.
TEST(ThreadOwner, AThreadThatDropsTheLastReferenceToItsOwnerEndsSafely) {
  struct Holder {
    ThreadOwner threads;
  };
  const std::size_t before = testing::thread_count();
  auto holder = std::make_shared<Holder>();
  std::weak_ptr<Holder> watched = holder;
  std::promise<void> go;
  std::shared_future<void> going = go.get_future().share();
  ASSERT_TRUE(
      holder->threads.start("last-owner", [holder, going](std::stop_token) { going.wait(); }).ok());
  holder.reset();
  go.set_value();
  EXPECT_TRUE(testing::wait_until([&] { return watched.expired(); }));
  EXPECT_TRUE(testing::wait_until([&] { return testing::thread_count() == before; }));
}

// Work with a time limit runs on a thread of its owner: work that ends in time says so, work
// that takes longer goes on alone, and its owner names it and joins it as any of its threads.
TEST(ThreadOwner, WorkWithALimitIsJoinedByItsOwner) {
  ThreadOwner owner;
  std::atomic<int> ran{0};
  EXPECT_TRUE(run_with_limit(
      owner, "quick", [&] { ++ran; }, testing::kStuckLimit));
  EXPECT_EQ(ran.load(), 1);

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  EXPECT_FALSE(run_with_limit(
      owner, "stuck", [released] { released.wait(); }, 20ms));
  EXPECT_TRUE(only_still_running(owner, {"stuck"}));
  release.set_value();
  EXPECT_TRUE(owner.join_until(std::chrono::steady_clock::now() + testing::kStuckLimit).empty());

  // Once the owner stops, the work does not run: the answer is false at once.
  owner.request_stop();
  EXPECT_FALSE(run_with_limit(
      owner, "late", [&] { ++ran; }, testing::kStuckLimit));
  EXPECT_EQ(ran.load(), 1);
}

// A wait for a change ends at a change after the count it was given (also one that came before
// the wait began), at its deadline, or when its stop is asked for.
TEST(ChangeSignal, AWaitEndsAtAChangeItsDeadlineOrItsStop) {
  ChangeSignal signal;
  const auto looked = signal.count();
  signal.notify();  // between the look and the wait
  EXPECT_TRUE(signal.wait_past(looked, std::nullopt, {}));

  EXPECT_FALSE(signal.wait_past(signal.count(), std::chrono::steady_clock::now() + 20ms, {}));

  std::stop_source stop;
  std::thread stopper([&] { stop.request_stop(); });
  EXPECT_FALSE(signal.wait_past(signal.count(), std::nullopt, stop.get_token()));
  stopper.join();

  const auto before = signal.count();
  std::thread changer([&] { signal.notify(); });
  EXPECT_TRUE(
      signal.wait_past(before, std::chrono::steady_clock::now() + testing::kStuckLimit, {}));
  changer.join();
  EXPECT_EQ(signal.count(), before + 1);
}

TEST(OneShot, WaitEndsWhenSetOrAtItsLimit) {
  OneShot never;
  EXPECT_FALSE(never.wait_for(20ms));

  OneShot signal;
  std::thread setter([&] {
    std::this_thread::sleep_for(10ms);
    signal.set();
  });
  EXPECT_TRUE(signal.wait_for(5000ms));
  setter.join();
  EXPECT_TRUE(signal.wait_for(0ms));
}

// Tasks run side by side up to the bound, the calling thread one of them; the values keep the
// tasks' order whichever ends first.
TEST(RunTogether, ValuesInOrderAndNoMoreAtOnceThanTheBound) {
  struct Case {
    std::size_t count;
    std::size_t threads;
  };
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{7, 1}, Case{7, 3}, Case{3, 8}, Case{5, 0}}) {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::mutex mutex;
    std::set<std::thread::id> seen;
    std::set<std::size_t> workers;
    const auto caller = std::this_thread::get_id();
    bool caller_worked_as_zero = true;
    const auto values = collect_together<std::size_t>(
        c.count, c.threads, "the task stopped",
        [&](std::size_t i, std::size_t worker) -> Result<std::size_t> {
          const int now = ++running;
          int before = most.load();
          while (now > before && !most.compare_exchange_weak(before, now)) {
          }
          {
            std::lock_guard lock(mutex);
            seen.insert(std::this_thread::get_id());
            workers.insert(worker);
            if ((worker == 0) != (std::this_thread::get_id() == caller))
              caller_worked_as_zero = false;
          }
          // Earlier tasks end later, so that the order of the ends is not the tasks' order.
          std::this_thread::sleep_for(std::chrono::milliseconds(2 * (c.count - i)));
          --running;
          return i * 10;
        });
    ASSERT_TRUE(values.ok()) << values.error();
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < c.count; ++i)
      expected.push_back(i * 10);
    EXPECT_EQ(*values, expected) << c.count << " on " << c.threads;
    const std::size_t bound = std::min(c.count, std::max<std::size_t>(c.threads, 1));
    EXPECT_LE(static_cast<std::size_t>(most.load()), bound);
    EXPECT_LE(seen.size(), bound);
    EXPECT_TRUE(caller_worked_as_zero);
    for (const std::size_t w : workers)
      EXPECT_LT(w, bound);
  }
}

// The failure is that of the first task in order that failed, a throw included; once a task has
// failed no further one starts.
TEST(RunTogether, TheFirstFailureInOrderAndNothingStartsAfterIt) {
  struct Case {
    const char* name;
    std::size_t fails;  // the failing task
    bool throws;
    std::string expected;
  };
  const Case cases[] = {
      {"a failure", 2, false, "task 2 failed"},
      {"a std::exception", 2, true, "the task stopped: task 2 threw"},
      {"the first task", 0, false, "task 0 failed"},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> ran;
    const Status done = run_together(6, 1, "the task stopped", [&](std::size_t i, std::size_t) {
      ran.push_back(i);
      if (i == c.fails && c.throws)
        throw std::runtime_error("task " + std::to_string(i) + " threw");
      if (i == c.fails) return Status(error("task " + std::to_string(i) + " failed"));
      return Status::success();
    });
    ASSERT_FALSE(done.ok()) << c.name;
    EXPECT_EQ(done.error(), c.expected) << c.name;
    EXPECT_EQ(ran.back(), c.fails) << c.name;
  }
  // Side by side, a later task that fails first gives way to an earlier one that fails after.
  std::atomic<bool> later_failed{false};
  const Status both = run_together(2, 2, "the task stopped", [&](std::size_t i, std::size_t) {
    if (i == 1) {
      later_failed = true;
      return Status(error("the later one"));
    }
    // The limit ends only a task that is truly stuck.
    testing::wait_until([&] { return later_failed.load(); }, testing::kStuckLimit, 1ms);
    return Status(error("the earlier one"));
  });
  EXPECT_EQ(both.ok() ? "" : both.error(), "the earlier one");
  // A throw of anything else has only the fixed words.
  const auto odd = collect_together<int>(1, 1, "the task stopped",
                                         [](std::size_t, std::size_t) -> Result<int> { throw 7; });
  EXPECT_EQ(odd.ok() ? "" : odd.error(), "the task stopped");
}

TEST(Clock, TheProgramStartedBeforeNowAndRecently) {
  const double now = now_ms();
  EXPECT_GT(now, 1.6e12);  // after 2020
  const auto started = program_started_ms();
  ASSERT_TRUE(started);
  EXPECT_LE(*started, now);
  EXPECT_GT(*started, now - 3600 * 1000.0);
}

// A stopwatch started with the program counts from the creation of its process: a process
// created now gives now as its start, not the start of the program it was copied from (which
// is what a mark taken by the program's first code, inherited with its memory, would say).
TEST(Clock, TheProgramStartIsTheCreationOfItsProcess) {
  const auto own = program_started_ms();
  ASSERT_TRUE(own);
  // The copy must be made well after this process began, so that the two starts differ.
  ASSERT_TRUE(testing::wait_until([&] { return now_ms() > *own + 200; }));
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const double before = now_ms();
  const pid_t child = ::fork();
  if (child == 0) {
    const double started = program_started_ms().value_or(0);
    (void)!::write(pipe_ends[1], &started, sizeof started);
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  const double after = now_ms();
  ::close(pipe_ends[1]);
  double started = 0;
  EXPECT_EQ(::read(pipe_ends[0], &started, sizeof started), static_cast<ssize_t>(sizeof started));
  ::close(pipe_ends[0]);
  ::waitpid(child, nullptr, 0);
  // The start is read to one clock tick of the kernel (at most 10 ms at 100 ticks a second),
  // from two clocks read one after the other.
  EXPECT_GE(started, before - 25);
  EXPECT_LE(started, after + 25);
}

}  // namespace
}  // namespace zuvan
